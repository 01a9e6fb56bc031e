// Instance messages: the byte layouts that Controls and Clients exchange through one another's
// routePut/routeGet/answerGet/acceptPut, and the two shared blocks every instance keeps.
//
// A message is a byte block that belongs to its sender; receivers copy it. Its 16-byte header
// is four signed 32-bit words in the writer's byte order:
//
//   offset  0  size       bytes of the whole message, header included
//           4  kind       1 get numbering (600), 2 put numbering (600), 3 renumber (28),
//                         4 put link table (528), 5 get link table (528)
//           8  index      the target's slot
//          12  toControl  0: the Client in that slot, 1: the Control in that slot
//
// Numbering block (600 bytes)          Link table (528 bytes)       Renumber (28 bytes)
//     0  header                            0  header                    0  header
//    16  reserved word (kept by each      16  16 x 8 words, by Control  16  mode (0 set, 1 swap)
//        instance when it takes a block       number and row: Client    20  oldNumber
//        over)                                number + 1, 0 unlinked    24  newNumber
//    20  128 Client numbers by slot, -1 free
//   532  16 Control numbers by slot, -1 free
//   596  reserved word (0 after registration)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/realtime.h"

namespace hubmsg {

constexpr int kMaxClients = 128;
constexpr int kMaxControls = 16;
constexpr int kRows = 8;

enum Kind : std::int32_t {
  kGetNumbering = 1,
  kPutNumbering = 2,
  kRenumber = 3,
  kPutLinkTable = 4,
  kGetLinkTable = 5,
};

enum RenumberMode : std::int32_t { kRenumberSet = 0, kRenumberSwap = 1 };

// ---- header
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kSizeOffset = 0;
constexpr std::size_t kKindOffset = 4;
constexpr std::size_t kIndexOffset = 8;
constexpr std::size_t kToControlOffset = 12;

// ---- numbering block
constexpr std::int32_t kNumberingSize = 600;
constexpr std::size_t kReservedOffset = 16;
constexpr std::size_t kClientNumbersOffset = 20;
constexpr std::size_t kControlNumbersOffset = 532;
constexpr std::size_t kTailReservedOffset = 596;
constexpr std::size_t clientNumberOffset(int slot) {
  return kClientNumbersOffset + 4 * static_cast<std::size_t>(slot);
}
constexpr std::size_t controlNumberOffset(int slot) {
  return kControlNumbersOffset + 4 * static_cast<std::size_t>(slot);
}
static_assert(clientNumberOffset(kMaxClients) == kControlNumbersOffset, "Client list: 128 words");
static_assert(controlNumberOffset(kMaxControls) == kTailReservedOffset, "Control list: 16 words");
static_assert(kTailReservedOffset + 4 == kNumberingSize, "the numbering block is 600 bytes");

// ---- link table
constexpr std::int32_t kLinkTableSize = 528;
constexpr std::size_t kLinksOffset = 16;
constexpr std::size_t linkOffset(int controlNumber, int row) {
  return kLinksOffset + 4 * static_cast<std::size_t>(kRows * controlNumber + row);
}
static_assert(linkOffset(kMaxControls, 0) == kLinkTableSize, "the link table is 528 bytes");

// ---- renumber
constexpr std::int32_t kRenumberSize = 28;
constexpr std::size_t kModeOffset = 16;
constexpr std::size_t kOldNumberOffset = 20;
constexpr std::size_t kNewNumberOffset = 24;
static_assert(kNewNumberOffset + 4 == kRenumberSize, "the renumber message is 28 bytes");

// Every access goes through the layout reader and writer, bounded by the block's size: for a
// message that arrived, the size its header names once that size is the one its kind requires.
// A block too short for what is asked of it is refused and nothing is written.

struct Header {
  std::int32_t size;
  std::int32_t kind;
  std::int32_t index;
  std::int32_t toControl;
};
// The 16-byte header; a block of fewer bytes reads as all zeros (which no router delivers).
Header readHeader(const void* message, std::size_t size);
bool writeHeader(void* message, std::size_t size, const Header& header);

// The size a kind requires; 0 for an unknown kind.
std::int32_t sizeOfKind(std::int32_t kind);
bool isPutKind(std::int32_t kind);
bool isGetKind(std::int32_t kind);
// Whether a router may deliver it: a put (or get) kind with exactly its size, toControl 0 or 1
// and an index that is a slot of the target's kind.
bool isRoutable(const Header& header, bool put);

struct Renumber {
  std::int32_t mode;
  std::int32_t oldNumber;
  std::int32_t newNumber;
};
bool writeRenumber(void* message, std::size_t size, std::int32_t index, std::int32_t toControl,
                   std::int32_t mode, std::int32_t oldNumber, std::int32_t newNumber);
// The three words after the header; false for a block shorter than the renumber message.
bool readRenumber(const void* message, std::size_t size, Renumber& out);

}  // namespace hubmsg

// One instance's numbering: the number of every Client slot and every Control slot, -1 free.
// Single words may be read on any thread (the Client's audio thread looks up its Control);
// whole-block copies are made by the owner under its own lock.
class CNumberingBlock {
 public:
  static constexpr int kWords = hubmsg::kNumberingSize / 4;

  CNumberingBlock() { reset(); }
  CNumberingBlock(const CNumberingBlock&) = delete;
  CNumberingBlock& operator=(const CNumberingBlock&) = delete;

  // Zero, with both number lists free.
  void reset();

  // ---- any thread
  int clientNumber(int slot) const LUMO_REALTIME;   // -1 for a slot out of range
  int controlNumber(int slot) const LUMO_REALTIME;  // -1 for a slot out of range
  // The slot holding number, -1 when no slot does (or number is negative).
  int findClientSlot(int number) const LUMO_REALTIME;
  int findControlSlot(int number) const LUMO_REALTIME;

  // ---- owner
  void setClientNumber(int slot, int number);   // ignored for a slot out of range
  void setControlNumber(int slot, int number);  // ignored for a slot out of range
  std::int32_t reserved() const;
  void setReserved(std::int32_t value);
  std::int32_t tailReserved() const;
  void setTailReserved(std::int32_t value);
  // The smallest number absent from the list; -1 when every number is held.
  int smallestFreeClientNumber() const;
  int smallestFreeControlNumber() const;

  // Copies all 600 bytes (header words as last stored) to message; false, writing nothing,
  // when size is smaller.
  bool writeTo(void* message, std::size_t size) const;
  // Takes the first 600 bytes of message over, header included, when they are there and well
  // formed; keeps the own reserved word at 16 when keepReserved. Returns false, changing
  // nothing, otherwise.
  bool takeOver(const void* message, std::size_t size, bool keepReserved);
  // The block is 600 bytes or more and every number is -1 or a valid number of its kind.
  static bool isWellFormed(const void* message, std::size_t size);

 private:
  std::atomic<std::int32_t> mWords[kWords];
};
static_assert(sizeof(std::atomic<std::int32_t>) == 4, "block words are plain 32-bit words");

// One instance's link table: per Control number and row the linked Client's number + 1, 0 when
// the row is not linked.
class CLinkTable {
 public:
  static constexpr int kWords = hubmsg::kLinkTableSize / 4;

  CLinkTable() { reset(); }
  CLinkTable(const CLinkTable&) = delete;
  CLinkTable& operator=(const CLinkTable&) = delete;

  void reset();

  // ---- any thread
  // 0 for a Control number or row out of range.
  int link(int controlNumber, int row) const LUMO_REALTIME;
  // Whether any row of any Control holds value (1..128).
  bool holds(int value) const;

  // ---- owner
  // Ignored for a Control number or row out of range, or a value outside 0..128.
  void setLink(int controlNumber, int row, int value);

  // Copies all 528 bytes to message; false, writing nothing, when size is smaller.
  bool writeTo(void* message, std::size_t size) const;
  // Takes the first 528 bytes of message over when they are there and every entry is 0..128;
  // otherwise false, changing nothing.
  bool takeOver(const void* message, std::size_t size);
  static bool isWellFormed(const void* message, std::size_t size);

 private:
  std::atomic<std::int32_t> mWords[kWords];
};
