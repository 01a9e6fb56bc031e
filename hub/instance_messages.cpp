/*
 * Encodes and decodes the messages between instances, and holds the two blocks an instance keeps
 * as arrays of atomic 32-bit words, in which word i is byte offset 4 * i of the message. A block
 * goes out by copying its words in order, header words included. An arriving block is first copied
 * to a local array and checked whole, and stored after that, so a refused one changes nothing. The
 * atomics are relaxed and guard one word each; agreement between words rests on the caller's lock.
 */
#include "hub/instance_messages.h"

#include "framework/byte_layout.h"

namespace hubmsg {

Header readHeader(const void* message, std::size_t size) {
  framework::CLayoutReader r(message, size);
  Header h{r.i32(kSizeOffset), r.i32(kKindOffset), r.i32(kIndexOffset), r.i32(kToControlOffset)};
  // Tested after all four reads, so a header of which a part was read is not handed out. Kind 0 is
  // neither a put nor a get kind, which is what makes isRoutable refuse the zeros.
  if (!r.ok()) h = Header{0, 0, 0, 0};
  return h;
}

bool writeHeader(void* message, std::size_t size, const Header& header) {
  framework::CLayoutWriter w(message, size);
  // Nothing past the 16 header bytes is touched, so a filled message can be addressed to another
  // target by calling this again.
  if (!w.fits(0, kHeaderSize)) return false;
  w.i32(kSizeOffset, header.size);
  w.i32(kKindOffset, header.kind);
  w.i32(kIndexOffset, header.index);
  w.i32(kToControlOffset, header.toControl);
  return w.ok();
}

// A get has the size of the put for the same block because the answer is written over the request,
// in the asker's buffer.
std::int32_t sizeOfKind(std::int32_t kind) {
  switch (kind) {
    case kGetNumbering:
    case kPutNumbering: return kNumberingSize;
    case kRenumber: return kRenumberSize;
    case kPutLinkTable:
    case kGetLinkTable: return kLinkTableSize;
    default: return 0;
  }
}

bool isPutKind(std::int32_t kind) {
  return kind == kPutNumbering || kind == kRenumber || kind == kPutLinkTable;
}

bool isGetKind(std::int32_t kind) {
  return kind == kGetNumbering || kind == kGetLinkTable;
}

bool isRoutable(const Header& header, bool put) {
  if (put ? !isPutKind(header.kind) : !isGetKind(header.kind)) return false;
  if (header.size != sizeOfKind(header.kind)) return false;
  if (header.toControl != 0 && header.toControl != 1) return false;
  // Slots are counted per kind: index 20 is a slot for a Client, but is refused with toControl 1,
  // where slots end at 15.
  const int slots = header.toControl ? kMaxControls : kMaxClients;
  return header.index >= 0 && header.index < slots;
}

bool writeRenumber(void* message, std::size_t size, std::int32_t index, std::int32_t toControl,
                   std::int32_t mode, std::int32_t oldNumber, std::int32_t newNumber) {
  framework::CLayoutWriter w(message, size);
  // Asks for all 28 bytes before writeHeader runs; a buffer of 16 to 27 bytes would otherwise get
  // a header with no words behind it.
  if (!w.fits(0, kRenumberSize)) return false;
  writeHeader(message, size, Header{kRenumberSize, kRenumber, index, toControl});
  w.i32(kModeOffset, mode);
  w.i32(kOldNumberOffset, oldNumber);
  w.i32(kNewNumberOffset, newNumber);
  return w.ok();
}

bool readRenumber(const void* message, std::size_t size, Renumber& out) {
  framework::CLayoutReader r(message, size);
  // out is assigned before the result is known, so a caller may rely on it only after true.
  out = Renumber{r.i32(kModeOffset), r.i32(kOldNumberOffset), r.i32(kNewNumberOffset)};
  return r.ok();
}

}  // namespace hubmsg

namespace {

// Byte offsets as word indices: the Client list starts at word 20 / 4 = 5, the Control list at
// 133, and the reserved words are 4 and 149 of the 150.
constexpr int kClientListWord = static_cast<int>(hubmsg::kClientNumbersOffset / 4);
constexpr int kControlListWord = static_cast<int>(hubmsg::kControlNumbersOffset / 4);
constexpr int kReservedWord = static_cast<int>(hubmsg::kReservedOffset / 4);
constexpr int kTailReservedWord = static_cast<int>(hubmsg::kTailReservedOffset / 4);

bool validNumberOrFree(std::int32_t value, int count) {
  return value >= -1 && value < count;
}

// The whole block or nothing: a destination too short for it is left as it was.
template <int N>
bool copyOut(const std::atomic<std::int32_t> (&words)[N], void* message, std::size_t size) {
  framework::CLayoutWriter w(message, size);
  if (!w.fits(0, 4 * static_cast<std::size_t>(N))) return false;
  for (int i = 0; i < N; ++i) {
    w.i32(4 * static_cast<std::size_t>(i), words[i].load(std::memory_order_relaxed));
  }
  return w.ok();
}

// Reads all N words of message into out; false when the block is shorter.
template <int N>
bool copyIn(const void* message, std::size_t size, std::int32_t (&out)[N]) {
  framework::CLayoutReader r(message, size);
  if (!r.fits(0, 4 * static_cast<std::size_t>(N))) return false;
  for (int i = 0; i < N; ++i) out[i] = r.i32(4 * static_cast<std::size_t>(i));
  return r.ok();
}

template <int N>
int smallestFree(const std::atomic<std::int32_t> (&words)[N], int first, int count) {
  // Marks the numbers in use, then takes the first unmarked one: a list of 0, 2, -1 gives 1. A
  // number held twice marks the same entry. The array has room for the larger kind, so count may
  // be at most 128.
  bool held[hubmsg::kMaxClients] = {};
  for (int i = 0; i < count; ++i) {
    const std::int32_t n = words[first + i].load(std::memory_order_relaxed);
    if (n >= 0 && n < count) held[n] = true;  // anything else names no number
  }
  for (int n = 0; n < count; ++n) {
    if (!held[n]) return n;
  }
  return -1;
}

template <int N>
int findIn(const std::atomic<std::int32_t> (&words)[N], int first, int count, int number) {
  // -1 marks a free slot, so searching for it would return the first free slot as if it held a
  // number. With a number held twice the lowest slot wins.
  if (number < 0) return -1;
  for (int i = 0; i < count; ++i) {
    if (words[first + i].load(std::memory_order_relaxed) == number) return i;
  }
  return -1;
}

}  // namespace

// ---- CNumberingBlock

void CNumberingBlock::reset() {
  for (int i = 0; i < kWords; ++i) {
    // The Control list follows the Client list without a gap, so one range, words 5 to 148, covers
    // both.
    const bool listed = i >= kClientListWord && i < kTailReservedWord;
    mWords[i].store(listed ? -1 : 0, std::memory_order_relaxed);
  }
}

int CNumberingBlock::clientNumber(int slot) const {
  if (slot < 0 || slot >= hubmsg::kMaxClients) return -1;
  return mWords[kClientListWord + slot].load(std::memory_order_relaxed);
}

int CNumberingBlock::controlNumber(int slot) const {
  if (slot < 0 || slot >= hubmsg::kMaxControls) return -1;
  return mWords[kControlListWord + slot].load(std::memory_order_relaxed);
}

int CNumberingBlock::findClientSlot(int number) const {
  return findIn(mWords, kClientListWord, hubmsg::kMaxClients, number);
}

int CNumberingBlock::findControlSlot(int number) const {
  return findIn(mWords, kControlListWord, hubmsg::kMaxControls, number);
}

void CNumberingBlock::setClientNumber(int slot, int number) {
  if (slot < 0 || slot >= hubmsg::kMaxClients) return;
  mWords[kClientListWord + slot].store(number, std::memory_order_relaxed);
}

void CNumberingBlock::setControlNumber(int slot, int number) {
  if (slot < 0 || slot >= hubmsg::kMaxControls) return;
  mWords[kControlListWord + slot].store(number, std::memory_order_relaxed);
}

std::int32_t CNumberingBlock::reserved() const {
  return mWords[kReservedWord].load(std::memory_order_relaxed);
}

void CNumberingBlock::setReserved(std::int32_t value) {
  mWords[kReservedWord].store(value, std::memory_order_relaxed);
}

std::int32_t CNumberingBlock::tailReserved() const {
  return mWords[kTailReservedWord].load(std::memory_order_relaxed);
}

void CNumberingBlock::setTailReserved(std::int32_t value) {
  mWords[kTailReservedWord].store(value, std::memory_order_relaxed);
}

int CNumberingBlock::smallestFreeClientNumber() const {
  return smallestFree(mWords, kClientListWord, hubmsg::kMaxClients);
}

int CNumberingBlock::smallestFreeControlNumber() const {
  return smallestFree(mWords, kControlListWord, hubmsg::kMaxControls);
}

// Overwrites the first 16 bytes of message as well, so a caller that addresses the block writes
// its header afterwards.
bool CNumberingBlock::writeTo(void* message, std::size_t size) const {
  return copyOut(mWords, message, size);
}

namespace {

// Looks at the two number lists alone: header and reserved words may hold anything, and a number
// held by two slots passes.
bool numberingWordsWellFormed(const std::int32_t (&words)[CNumberingBlock::kWords]) {
  for (int slot = 0; slot < hubmsg::kMaxClients; ++slot) {
    if (!validNumberOrFree(words[hubmsg::clientNumberOffset(slot) / 4], hubmsg::kMaxClients)) {
      return false;
    }
  }
  for (int slot = 0; slot < hubmsg::kMaxControls; ++slot) {
    if (!validNumberOrFree(words[hubmsg::controlNumberOffset(slot) / 4], hubmsg::kMaxControls)) {
      return false;
    }
  }
  return true;
}

bool linkWordsWellFormed(const std::int32_t (&words)[CLinkTable::kWords]) {
  for (int i = static_cast<int>(hubmsg::kLinksOffset / 4); i < CLinkTable::kWords; ++i) {
    // Entries are number + 1, so 128 is valid and means Client 127.
    if (words[i] < 0 || words[i] > hubmsg::kMaxClients) return false;
  }
  return true;
}

}  // namespace

bool CNumberingBlock::isWellFormed(const void* message, std::size_t size) {
  std::int32_t words[kWords];
  return copyIn(message, size, words) && numberingWordsWellFormed(words);
}

bool CNumberingBlock::takeOver(const void* message, std::size_t size, bool keepReserved) {
  std::int32_t words[kWords];
  if (!copyIn(message, size, words) || !numberingWordsWellFormed(words)) return false;
  // Read before the loop, which overwrites word 4 with the sender's value.
  const std::int32_t own = reserved();
  for (int i = 0; i < kWords; ++i) mWords[i].store(words[i], std::memory_order_relaxed);
  if (keepReserved) setReserved(own);
  return true;
}

// ---- CLinkTable

void CLinkTable::reset() {
  for (auto& word : mWords) word.store(0, std::memory_order_relaxed);
}

int CLinkTable::link(int controlNumber, int row) const {
  // The row needs its own test because rows lie end to end: row 8 of Control 2 would be word 28,
  // which is row 0 of Control 3.
  if (controlNumber < 0 || controlNumber >= hubmsg::kMaxControls || row < 0 ||
      row >= hubmsg::kRows) {
    return 0;
  }
  return mWords[hubmsg::linkOffset(controlNumber, row) / 4].load(std::memory_order_relaxed);
}

bool CLinkTable::holds(int value) const {
  // 0 marks an unlinked row, so it is turned away here; otherwise an unlinked row would count as a
  // match.
  if (value < 1 || value > hubmsg::kMaxClients) return false;
  for (int i = static_cast<int>(hubmsg::kLinksOffset / 4); i < kWords; ++i) {
    if (mWords[i].load(std::memory_order_relaxed) == value) return true;
  }
  return false;
}

void CLinkTable::setLink(int controlNumber, int row, int value) {
  if (controlNumber < 0 || controlNumber >= hubmsg::kMaxControls || row < 0 ||
      row >= hubmsg::kRows || value < 0 || value > hubmsg::kMaxClients) {
    return;
  }
  // Linking Client 5 to row 3 of Control 2 stores 6 in word 4 + 8 * 2 + 3 = 23.
  mWords[hubmsg::linkOffset(controlNumber, row) / 4].store(value, std::memory_order_relaxed);
}

bool CLinkTable::writeTo(void* message, std::size_t size) const {
  return copyOut(mWords, message, size);
}

bool CLinkTable::isWellFormed(const void* message, std::size_t size) {
  std::int32_t words[kWords];
  return copyIn(message, size, words) && linkWordsWellFormed(words);
}

bool CLinkTable::takeOver(const void* message, std::size_t size) {
  std::int32_t words[kWords];
  if (!copyIn(message, size, words) || !linkWordsWellFormed(words)) return false;
  for (int i = 0; i < kWords; ++i) mWords[i].store(words[i], std::memory_order_relaxed);
  return true;
}
