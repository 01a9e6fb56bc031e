// The message layouts and the checks that decide whether a message may be routed or taken.
#include "hub/instance_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/byte_layout.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const CNumberingBlock& block) {
  // 600 bytes are a 16-byte header, one reserved word, 128 Client words, 16 Control words and a
  // last reserved word: 16 + 4 + 512 + 64 + 4.
  Bytes bytes(600);
  block.writeTo(bytes.data(), bytes.size());
  return bytes;
}

Bytes bytesOf(const CLinkTable& table) {
  // 528 bytes are the 16-byte header and 16 rows of 8 entries with 4 bytes each: 16 + 512.
  Bytes bytes(528);
  table.writeTo(bytes.data(), bytes.size());
  return bytes;
}

// Offsets here and in putWord count bytes from the start of the block, header included.
std::int32_t word(const Bytes& block, std::size_t offset) {
  return framework::CLayoutReader(block.data(), block.size()).i32(offset);
}

void putWord(Bytes& block, std::size_t offset, std::int32_t value) {
  framework::CLayoutWriter(block.data(), block.size()).i32(offset, value);
}

}  // namespace

// The offsets are written out as numbers, so a change to the layout's own constants cannot move
// both sides of a check together. Client slot s lies at 20 + 4 * s, giving 40 for slot 5 and 528
// for slot 127; Control slot s lies at 532 + 4 * s.
TEST(MessageLayout, BlocksPlaceEveryWordAtItsFixedOffset) {
  CNumberingBlock numbering;
  numbering.setClientNumber(5, 77);
  numbering.setClientNumber(127, 3);
  numbering.setControlNumber(0, 9);
  numbering.setControlNumber(15, 14);
  numbering.setReserved(-8);
  numbering.setTailReserved(6);
  const Bytes bytes = bytesOf(numbering);
  EXPECT_EQ(word(bytes, 16), -8);
  EXPECT_EQ(word(bytes, 20), -1);   // Client slot 0, free
  EXPECT_EQ(word(bytes, 40), 77);   // Client slot 5
  EXPECT_EQ(word(bytes, 528), 3);   // Client slot 127
  EXPECT_EQ(word(bytes, 532), 9);   // Control slot 0
  EXPECT_EQ(word(bytes, 592), 14);  // Control slot 15
  EXPECT_EQ(word(bytes, 596), 6);

  CLinkTable links;
  links.setLink(2, 3, 128);
  links.setLink(15, 7, 1);
  const Bytes table = bytesOf(links);
  // Entries run row by row, 8 to a Control: (2, 3) is entry 19 at byte 92, and (15, 7) is entry
  // 127 at byte 524, the last word of the block.
  EXPECT_EQ(word(table, 16 + 4 * (8 * 2 + 3)), 128);
  EXPECT_EQ(word(table, 524), 1);

  Bytes renumber(28);
  // The message is the 16-byte header and three words. The arguments 4 and 0 go into the header as
  // index and toControl, while 1, 2 and 9 follow at 16, 20 and 24.
  EXPECT_TRUE(hubmsg::writeRenumber(renumber.data(), renumber.size(), 4, 0, 1, 2, 9));
  const hubmsg::Header h = hubmsg::readHeader(renumber.data(), renumber.size());
  EXPECT_EQ(h.size, 28);
  EXPECT_EQ(h.kind, 3);
  EXPECT_EQ(h.index, 4);
  EXPECT_EQ(h.toControl, 0);
  EXPECT_EQ(word(renumber, 16), 1);
  EXPECT_EQ(word(renumber, 20), 2);
  EXPECT_EQ(word(renumber, 24), 9);
}

TEST(MessageRouting, OnlyKnownKindsWithTheirSizeAndAValidTargetAreRoutable) {
  struct Case {
    hubmsg::Header header;
    bool put;
    bool routable;
  };
  // Each kind has one size and one direction: 2, 3 and 4 are puts of 600, 28 and 528 bytes, while
  // 1 and 5 are gets of 600 and 528. The index limit depends on toControl, so 16 is a valid target
  // when it is 0 and not when it is 1.
  const Case cases[] = {
      {{600, 2, 0, 0}, true, true},
      {{28, 3, 127, 0}, true, true},
      {{528, 4, 15, 1}, true, true},
      {{600, 1, 3, 1}, false, true},
      {{528, 5, 0, 1}, false, true},
      {{528, 2, 0, 0}, true, false},  // put numbering with the link table's size
      {{600, 4, 0, 1}, true, false},
      {{27, 3, 0, 0}, true, false},
      {{600, 1, 0, 0}, true, false},   // a get is not a put
      {{528, 4, 0, 1}, false, false},  // nor the other way round
      {{600, 6, 0, 0}, true, false},
      {{0, 0, 0, 0}, true, false},
      {{16, -1, 0, 0}, false, false},
      {{600, 2, 0, 2}, true, false},  // toControl neither 0 nor 1
      {{600, 2, 0, -1}, true, false},
      {{600, 2, 128, 0}, true, false},
      {{600, 2, 16, 1}, true, false},  // Control slots end at 15
      {{600, 2, -1, 0}, true, false},
      {{600, 1, 16, 1}, false, false},
      {{600, 1, 127, 0}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hubmsg::isRoutable(c.header, c.put), c.routable)
        << c.header.size << " " << c.header.kind << " " << c.header.index << " "
        << c.header.toControl << (c.put ? " put" : " get");
  }
}

TEST(NumberingBlock, StartsWithEveryNumberFreeAndAnswersMinusOneOutOfRange) {
  CNumberingBlock block;
  for (int slot = 0; slot < 128; ++slot) EXPECT_EQ(block.clientNumber(slot), -1);
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(block.controlNumber(slot), -1);
  EXPECT_EQ(block.reserved(), 0);
  EXPECT_EQ(block.tailReserved(), 0);
  for (int slot : {-1, 128, 100000}) EXPECT_EQ(block.clientNumber(slot), -1);
  for (int slot : {-1, 16}) EXPECT_EQ(block.controlNumber(slot), -1);
  block.setClientNumber(128, 4);  // out of range: ignored
  block.setControlNumber(-1, 4);
  // Comparing whole blocks shows that the ignored writes did not land elsewhere. Without a range
  // check Client slot 128 would fall on byte 532, which is Control slot 0, and Control slot -1 on
  // byte 528, which is Client slot 127.
  EXPECT_EQ(bytesOf(block), bytesOf(CNumberingBlock()));
  EXPECT_EQ(block.findClientSlot(-1), -1);  // a free slot is not a number
}

TEST(NumberingBlock, SmallestFreeNumberSkipsHeldOnesAndReportsAFullList) {
  CNumberingBlock block;
  EXPECT_EQ(block.smallestFreeClientNumber(), 0);
  // The slot is the index and the number is what it holds. Numbers 0, 1 and 3 are held here, so 2
  // is the smallest free one, whichever slots hold them.
  block.setClientNumber(9, 0);
  block.setClientNumber(3, 1);
  block.setClientNumber(4, 3);
  EXPECT_EQ(block.smallestFreeClientNumber(), 2);
  // Slot s gets number 15 - s, so all 16 numbers are held and the answer is -1.
  for (int slot = 0; slot < 16; ++slot) block.setControlNumber(slot, 15 - slot);
  EXPECT_EQ(block.smallestFreeControlNumber(), -1);
  // Slot 6 held 9, which this write releases. A search that marks held numbers in a list of 16
  // must skip 999, or it would mark outside that list.
  block.setControlNumber(6, 999);  // names no number, and is no index
  EXPECT_EQ(block.smallestFreeControlNumber(), 9);
}

TEST(NumberingBlock, TakesOverOnlyBlocksWhoseNumbersAreInRange) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t value;
    bool taken;
  };
  // Valid values are -1 for a free slot and otherwise 0 to 127 for a Client or 0 to 15 for a
  // Control. Each row changes a single word of a block that is otherwise entirely free, so that
  // word alone decides.
  const Case cases[] = {
      {"Client number 127", hubmsg::clientNumberOffset(0), 127, true},
      {"Client slot free", hubmsg::clientNumberOffset(127), -1, true},
      {"Control number 15", hubmsg::controlNumberOffset(15), 15, true},
      {"Client number 128", hubmsg::clientNumberOffset(5), 128, false},
      {"Client number -2", hubmsg::clientNumberOffset(127), -2, false},
      {"Control number 16", hubmsg::controlNumberOffset(0), 16, false},
      {"Control number huge", hubmsg::controlNumberOffset(7), 0x7fffffff, false},
      {"Control number lowest", hubmsg::controlNumberOffset(7), INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNumberingBlock own;
    // This number is absent from the message, so it shows whether the block was replaced as a
    // whole or left alone.
    own.setClientNumber(1, 1);
    own.setReserved(12);
    const Bytes before = bytesOf(own);
    Bytes message = bytesOf(CNumberingBlock());
    hubmsg::writeHeader(message.data(), message.size(), hubmsg::Header{600, 2, 0, 0});
    // The sender's reserved word is 99 against the own 12, which makes it visible which of the two
    // survives.
    putWord(message, hubmsg::kReservedOffset, 99);
    putWord(message, c.offset, c.value);
    EXPECT_EQ(own.takeOver(message.data(), message.size(), true), c.taken);
    if (c.taken) {
      Bytes expected = message;
      putWord(expected, hubmsg::kReservedOffset, 12);  // own word kept
      EXPECT_EQ(bytesOf(own), expected);
    } else {
      EXPECT_EQ(bytesOf(own), before);
    }
  }
}

TEST(LinkTable, TakesOverOnlyEntriesZeroTo128AndIgnoresBadWrites) {
  CLinkTable table;
  // Bad writes are followed by a comparison with a table that never saw them. Unchecked, (0, 8)
  // would fall on entry (1, 0), (0, -1) on the last header word, and (16, 0) on byte 528, past the
  // end of the block.
  table.setLink(3, 2, 5);
  const int badWrites[][3] = {{16, 0, 1}, {0, 8, 1},   {-1, 0, 1},
                              {0, -1, 1}, {0, 0, 129}, {0, 0, -1}};
  for (const auto& w : badWrites) table.setLink(w[0], w[1], w[2]);
  CLinkTable fresh;
  fresh.setLink(3, 2, 5);
  EXPECT_EQ(bytesOf(table), bytesOf(fresh));
  EXPECT_EQ(table.link(16, 0), 0);
  EXPECT_TRUE(table.holds(5));
  EXPECT_FALSE(table.holds(0));  // not linked is not a Client

  const std::pair<int, bool> entries[] = {{128, true}, {0, true}, {129, false}, {-1, false}};
  for (const auto& [value, taken] : entries) {
    // The header stays zero and valid entries are still accepted, so takeOver judges the size and
    // the entries and leaves the kind to isRoutable.
    Bytes message(528, 0);
    putWord(message, hubmsg::linkOffset(15, 7), value);
    CLinkTable target;
    target.setLink(0, 0, 9);
    EXPECT_EQ(target.takeOver(message.data(), message.size()), taken) << value;
    EXPECT_EQ(target.link(15, 7), taken ? value : 0);
    // An accepted message replaces the whole table, and its zero here clears the 9. A refused one
    // leaves even this entry alone, although the bad value comes last in the block.
    EXPECT_EQ(target.link(0, 0), taken ? 0 : 9);
  }
}

// A block too short for the layout asked of it is refused whole: nothing is read past its end,
// nothing of it is taken, and nothing is written into a destination that cannot hold it.
TEST(MessageLayout, BlocksShorterThanTheirLayoutAreRefusedAndLeftAlone) {
  CNumberingBlock numbering;
  numbering.setClientNumber(2, 5);
  CLinkTable links;
  links.setLink(1, 1, 4);
  // These copies serve both to show that a refused block changed nothing and to restore the
  // objects after each row.
  const Bytes numberingBefore = bytesOf(numbering);
  const Bytes linksBefore = bytesOf(links);

  struct Case {
    const char* name;
    std::size_t size;  // bytes the block really has
    bool whole;        // enough for the numbering block (600) and the link table (528)
  };
  // The sizes sit on both sides of each limit. At 528 and 599 the link table fits and the
  // numbering block does not, so the two checks must come to different answers on the same bytes.
  const Case cases[] = {
      {"empty", 0, false},
      {"header only", 16, false},
      {"one word short of the table", 524, false},
      {"the table exactly", 528, false},
      {"one byte short", 599, false},
      {"exactly", 600, true},
      {"longer", 700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Valid numbers everywhere a block could hold them: only the size can refuse.
    Bytes block(c.size, 0);
    // Zero is a valid number in any slot, and a block that repeats it in each slot is still
    // accepted: duplicates are no reason to refuse. For the empty row data() may be null, so the
    // size has to be checked before the pointer is used.
    EXPECT_EQ(CNumberingBlock::isWellFormed(block.data(), block.size()), c.whole);
    EXPECT_EQ(numbering.takeOver(block.data(), block.size(), true), c.whole);
    if (!c.whole) {
      EXPECT_EQ(bytesOf(numbering), numberingBefore);
    }
    const bool tableFits = c.size >= 528;
    EXPECT_EQ(CLinkTable::isWellFormed(block.data(), block.size()), tableFits);
    EXPECT_EQ(links.takeOver(block.data(), block.size()), tableFits);
    if (!tableFits) {
      EXPECT_EQ(bytesOf(links), linksBefore);
    }

    // The fill byte makes a partial write visible: a refused writeTo must leave every byte at
    // 0xAB.
    Bytes out(c.size, 0xAB);
    const Bytes untouched = out;
    EXPECT_EQ(numbering.writeTo(out.data(), out.size()), c.whole);
    if (!c.whole) {
      EXPECT_EQ(out, untouched);
    }
    // Accepted rows have replaced the contents with zeros. Putting the old ones back gives each
    // row the same starting state, whatever the order of the rows.
    numbering.takeOver(numberingBefore.data(), numberingBefore.size(), false);
    links.takeOver(linksBefore.data(), linksBefore.size());
  }

  // The header and the renumber words need their own bytes too.
  Bytes shortRenumber(27, 0xAB);
  // One byte short of the 28 that the message needs. The header alone would fit, but it must not
  // be written either.
  EXPECT_FALSE(hubmsg::writeRenumber(shortRenumber.data(), shortRenumber.size(), 0, 0, 0, 1, 2));
  EXPECT_EQ(shortRenumber, Bytes(27, 0xAB));
  hubmsg::Renumber r{};
  EXPECT_FALSE(hubmsg::readRenumber(shortRenumber.data(), shortRenumber.size(), r));
  Bytes header(15, 0x01);
  // A header that is cut short reads as all zero and not as the bytes present, which would give
  // 0x01010101 for the first word. Kind 0 is not a known kind, so such a message is not routed.
  const hubmsg::Header h = hubmsg::readHeader(header.data(), header.size());
  EXPECT_EQ(h.size, 0);
  EXPECT_EQ(h.kind, 0);
  EXPECT_FALSE(hubmsg::writeHeader(header.data(), header.size(), hubmsg::Header{600, 2, 0, 0}));
  EXPECT_EQ(header, Bytes(15, 0x01));
}
