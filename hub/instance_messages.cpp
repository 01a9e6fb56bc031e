#include "hub/instance_messages.h"

#include <cstring>

namespace hubmsg {

std::int32_t readWord(const void* block, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(block) + offset, sizeof(value));
  return value;
}

void writeWord(void* block, std::size_t offset, std::int32_t value) {
  std::memcpy(static_cast<unsigned char*>(block) + offset, &value, sizeof(value));
}

Header readHeader(const void* message) {
  return Header{readWord(message, kSizeOffset), readWord(message, kKindOffset),
                readWord(message, kIndexOffset), readWord(message, kToControlOffset)};
}

void writeHeader(void* message, const Header& header) {
  writeWord(message, kSizeOffset, header.size);
  writeWord(message, kKindOffset, header.kind);
  writeWord(message, kIndexOffset, header.index);
  writeWord(message, kToControlOffset, header.toControl);
}

std::int32_t sizeOfKind(std::int32_t kind) {
  switch (kind) {
    case kGetNumbering:
    case kPutNumbering:
      return kNumberingSize;
    case kRenumber:
      return kRenumberSize;
    case kPutLinkTable:
    case kGetLinkTable:
      return kLinkTableSize;
    default:
      return 0;
  }
}

bool isPutKind(std::int32_t kind) {
  return kind == kPutNumbering || kind == kRenumber || kind == kPutLinkTable;
}

bool isGetKind(std::int32_t kind) { return kind == kGetNumbering || kind == kGetLinkTable; }

bool isRoutable(const Header& header, bool put) {
  if (put ? !isPutKind(header.kind) : !isGetKind(header.kind)) return false;
  if (header.size != sizeOfKind(header.kind)) return false;
  if (header.toControl != 0 && header.toControl != 1) return false;
  const int slots = header.toControl ? kMaxControls : kMaxClients;
  return header.index >= 0 && header.index < slots;
}

void writeRenumber(void* message, std::int32_t index, std::int32_t toControl, std::int32_t mode,
                   std::int32_t oldNumber, std::int32_t newNumber) {
  writeHeader(message, Header{kRenumberSize, kRenumber, index, toControl});
  writeWord(message, kModeOffset, mode);
  writeWord(message, kOldNumberOffset, oldNumber);
  writeWord(message, kNewNumberOffset, newNumber);
}

}  // namespace hubmsg

namespace {

constexpr int kClientListWord = static_cast<int>(hubmsg::kClientNumbersOffset / 4);
constexpr int kControlListWord = static_cast<int>(hubmsg::kControlNumbersOffset / 4);
constexpr int kReservedWord = static_cast<int>(hubmsg::kReservedOffset / 4);
constexpr int kTailReservedWord = static_cast<int>(hubmsg::kTailReservedOffset / 4);

bool validNumberOrFree(std::int32_t value, int count) { return value >= -1 && value < count; }

template <int N>
void copyOut(const std::atomic<std::int32_t> (&words)[N], void* message) {
  for (int i = 0; i < N; ++i) {
    hubmsg::writeWord(message, 4 * static_cast<std::size_t>(i),
                      words[i].load(std::memory_order_relaxed));
  }
}

template <int N>
int smallestFree(const std::atomic<std::int32_t> (&words)[N], int first, int count) {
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

void CNumberingBlock::writeTo(void* message) const { copyOut(mWords, message); }

bool CNumberingBlock::isWellFormed(const void* message) {
  for (int slot = 0; slot < hubmsg::kMaxClients; ++slot) {
    if (!validNumberOrFree(hubmsg::readWord(message, hubmsg::clientNumberOffset(slot)),
                           hubmsg::kMaxClients)) {
      return false;
    }
  }
  for (int slot = 0; slot < hubmsg::kMaxControls; ++slot) {
    if (!validNumberOrFree(hubmsg::readWord(message, hubmsg::controlNumberOffset(slot)),
                           hubmsg::kMaxControls)) {
      return false;
    }
  }
  return true;
}

bool CNumberingBlock::takeOver(const void* message, bool keepReserved) {
  if (!isWellFormed(message)) return false;
  const std::int32_t own = reserved();
  for (int i = 0; i < kWords; ++i) {
    mWords[i].store(hubmsg::readWord(message, 4 * static_cast<std::size_t>(i)),
                    std::memory_order_relaxed);
  }
  if (keepReserved) setReserved(own);
  return true;
}

// ---- CLinkTable

void CLinkTable::reset() {
  for (auto& word : mWords) word.store(0, std::memory_order_relaxed);
}

int CLinkTable::link(int controlNumber, int row) const {
  if (controlNumber < 0 || controlNumber >= hubmsg::kMaxControls || row < 0 ||
      row >= hubmsg::kRows) {
    return 0;
  }
  return mWords[hubmsg::linkOffset(controlNumber, row) / 4].load(std::memory_order_relaxed);
}

bool CLinkTable::holds(int value) const {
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
  mWords[hubmsg::linkOffset(controlNumber, row) / 4].store(value, std::memory_order_relaxed);
}

void CLinkTable::writeTo(void* message) const { copyOut(mWords, message); }

bool CLinkTable::isWellFormed(const void* message) {
  for (int c = 0; c < hubmsg::kMaxControls; ++c) {
    for (int r = 0; r < hubmsg::kRows; ++r) {
      const std::int32_t value = hubmsg::readWord(message, hubmsg::linkOffset(c, r));
      if (value < 0 || value > hubmsg::kMaxClients) return false;
    }
  }
  return true;
}

bool CLinkTable::takeOver(const void* message) {
  if (!isWellFormed(message)) return false;
  for (int i = 0; i < kWords; ++i) {
    mWords[i].store(hubmsg::readWord(message, 4 * static_cast<std::size_t>(i)),
                    std::memory_order_relaxed);
  }
  return true;
}
