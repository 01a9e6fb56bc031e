// The messages between a Control row and its row host, and the small writer and reader that
// put their fields into payloads and take them out again. Every field is little-endian and of
// a fixed size; the reader checks that what it takes is there and fails (and stays failed)
// otherwise, so that a short or hostile payload is never read past its end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rowchannel {

// Requests, from the Control; each has one reply of the same type and id.
enum Request : std::uint32_t {
  kLoad = 1,      // path, diagnostics, rate, block size, name -> the loaded plug-in's facts
  kUnload,        // -> nothing
  kSetName,       // name (the editor window's title)
  kParamNames,    // -> count, names
  kProgramNames,  // -> count, names
  kSetProgram,    // index
  kGetParameter,  // index -> value
  kParamLabel,    // index -> text
  kParamDisplay,  // index -> text
  kSuspend,
  kResume,
  kSetBlockSize,   // frames
  kSetSampleRate,  // rate
  kGetChunk,       // preset -> size, bytes
  kSetChunk,       // preset, bytes -> result
  kTailSize,       // -> frames
  kIdentity,       // -> effect name, vendor, product (each with a flag)
  kOpenEditor,     // recentre -> error code
  kCloseEditor,
  kSetEditorPosition,  // x, y
  kQuit,               // the row host ends after its reply
  kGetProgram,         // -> index
};

// Events, from the row host, with id 0.
enum Event : std::uint32_t {
  kAutomate = 100,  // index, value: the plug-in moved a parameter outside processing
  kEditorState,     // open
  kLatency,         // initial delay
  kGesture,         // index, 1 begin / 0 end
};

class CMessageWriter {
 public:
  void U32(std::uint32_t v) { Put(&v, 4); }
  void I32(std::int32_t v) { Put(&v, 4); }
  void F32(float v) { Put(&v, 4); }
  void Text(const std::string& text) {
    Bytes(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  void Bytes(const void* data, std::uint32_t size) {
    U32(size);
    Put(data, size);
  }
  const std::vector<std::uint8_t>& Data() const { return mData; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(mData.size()); }

 private:
  void Put(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size) mData.insert(mData.end(), bytes, bytes + size);
  }
  std::vector<std::uint8_t> mData;
};

class CMessageReader {
 public:
  CMessageReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  explicit CMessageReader(const std::vector<std::uint8_t>& payload)
      : CMessageReader(payload.data(), payload.size()) {}

  std::uint32_t U32() {
    std::uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  std::int32_t I32() {
    std::int32_t v = 0;
    Take(&v, 4);
    return v;
  }
  float F32() {
    float v = 0.0f;
    Take(&v, 4);
    return v;
  }
  // A text of at most maxSize bytes; anything longer fails the reader.
  std::string Text(std::uint32_t maxSize = 4096) {
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t size = Bytes(&bytes, maxSize);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
  }
  // A counted block of at most maxSize bytes, left in place; its size (0 and null on failure).
  std::uint32_t Bytes(const std::uint8_t** bytes, std::uint32_t maxSize) {
    *bytes = nullptr;
    const std::uint32_t size = U32();
    if (!mOk || size > maxSize || size > mSize - mAt) {
      mOk = false;
      return 0;
    }
    *bytes = mData + mAt;
    mAt += size;
    return size;
  }
  bool Ok() const { return mOk; }

 private:
  void Take(void* out, std::size_t size) {
    if (!mOk || size > mSize - mAt) {
      mOk = false;
      return;
    }
    std::memcpy(out, mData + mAt, size);
    mAt += size;
  }
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mAt = 0;
  bool mOk = true;
};

}  // namespace rowchannel
