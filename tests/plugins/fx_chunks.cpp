// fx_chunks: keeps its programs as chunks of exactly kChunkSize bytes, and, as some real
// plug-ins do, reports every parameter to the host as automation while a chunk is restored.
//
// Chunk layout (little-endian words): 0 magic 'LfCk', 4 kind (0 bank, 1 preset), 8 current
// program, 12 the programs (bank: all kChunkPrograms, preset: the current one), each
// kChunkParams floats and a 24-byte name; the rest a filler pattern up to kChunkSize.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/plugins/fixture_base.h"

namespace fixtures {
namespace {

constexpr int kNameBytes = 24;
constexpr int kProgramBytes = kChunkParams * 4 + kNameBytes;
constexpr int kHeaderBytes = 12;
// Checked at compile time because getChunk writes at computed offsets without a bounds test. A
// bank is the larger of the two kinds, so a preset fits as well.
static_assert(kHeaderBytes + kChunkPrograms * kProgramBytes <= kChunkSize, "bank fits");

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// getWord reverses it.
void putWord(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t getWord(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

struct Program {
  float values[kChunkParams];
  char name[kNameBytes];
};

// The live values are those param() returns; mPrograms holds the stored ones. storeProgram copies
// live to stored and has to run before the current program is left or written out, loadProgram
// copies the other way.
class CChunks : public CFixture {
 public:
  explicit CChunks(vst::HostCallback host)
      : CFixture(host, kChunksId, kChunkPrograms, kChunkParams, 2, 2), mChunk(kChunkSize) {
    programsAreChunks(true);
    for (int p = 0; p < kChunkPrograms; ++p) {
      Program& program = mPrograms[p];
      std::memset(&program, 0, sizeof(program));
      program.values[0] = 0.5f;
      // Values 1 and 2 run in opposite directions over the programs, so no two programs start with
      // the same values.
      program.values[1] = static_cast<float>(p) / kChunkPrograms;
      program.values[2] = 1.0f - static_cast<float>(p) / kChunkPrograms;
      std::snprintf(program.name, kNameBytes, "Chunk %c", 'A' + p);
    }
    loadProgram(0);
  }

  void setProgram(vst::int32 index) override {
    // Has to come first: it saves into the old mCurProgram, which loadProgram replaces. In the
    // other order the edits to the program being left would be lost.
    storeProgram();
    loadProgram(index);
  }
  void setProgramName(char* name) override {
    std::snprintf(mPrograms[mCurProgram].name, kNameBytes, "%s", name);
  }
  void getProgramName(char* name) override {
    std::snprintf(name, kNameBytes, "%s", mPrograms[mCurProgram].name);
  }
  bool getProgramNameIndexed(vst::int32, vst::int32 index, char* text) override {
    if (index < 0 || index >= kChunkPrograms) return false;
    std::snprintf(text, kNameBytes, "%s", mPrograms[index].name);
    return true;
  }

  vst::int32 getChunk(void** data, bool isPreset) override {
    // Edits made since the last program change exist only as live values; without this the chunk
    // would carry outdated ones.
    storeProgram();
    std::uint8_t* out = mChunk.data();
    // Fills the whole buffer first, then the header and programs overwrite its start. The cast
    // keeps the value modulo 256, so byte 37 is 259 - 256 = 3.
    for (int i = 0; i < kChunkSize; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
    putWord(out, static_cast<std::uint32_t>(kChunksId));
    putWord(out + 4, isPreset ? 1 : 0);
    putWord(out + 8, static_cast<std::uint32_t>(mCurProgram));
    int first = isPreset ? mCurProgram : 0;
    int count = isPreset ? 1 : kChunkPrograms;
    for (int p = 0; p < count; ++p) writeProgram(out + kHeaderBytes + p * kProgramBytes,
                                                 mPrograms[first + p]);
    *data = out;
    // The pointer handed out leads into mChunk, which this object keeps; the next getChunk call
    // overwrites the same bytes.
    return kChunkSize;
  }

  vst::int32 setChunk(void* data, vst::int32 size, bool isPreset) override {
    if (!data || size != kChunkSize) return 0;
    const auto* in = static_cast<const std::uint8_t*>(data);
    // As a signed number, a word of 0x80000000 or more turns negative and fails the range check.
    // All checks come before the first write to mPrograms, so a refused chunk changes nothing.
    auto current = static_cast<vst::int32>(getWord(in + 8));
    if (getWord(in) != static_cast<std::uint32_t>(kChunksId) ||
        getWord(in + 4) != (isPreset ? 1u : 0u) || current < 0 || current >= kChunkPrograms)
      return 0;
    if (isPreset) {
      // A preset replaces the program selected now. The index in its header must be in range but
      // does not choose the target.
      readProgram(in + kHeaderBytes, &mPrograms[mCurProgram]);
    } else {
      for (int p = 0; p < kChunkPrograms; ++p)
        readProgram(in + kHeaderBytes + p * kProgramBytes, &mPrograms[p]);
      mCurProgram = current;
    }
    // Makes the restored values live first, since the loop below reports what param(i) returns.
    loadProgram(mCurProgram);
    for (int i = 0; i < kChunkParams; ++i) setParameterAutomated(i, param(i));
    return 1;
  }

 protected:
  void render(float** in, float** out, int frames) override {
    const float gain = 2.0f * param(0);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < frames; ++i) out[k][i] = in[k][i] * gain;
  }

 private:
  void storeProgram() {
    for (int i = 0; i < kChunkParams; ++i) mPrograms[mCurProgram].values[i] = param(i);
  }
  void loadProgram(vst::int32 index) {
    mCurProgram = index;
    for (int i = 0; i < kChunkParams; ++i)
      CFixture::setParameter(i, mPrograms[index].values[i]);
  }
  static void writeProgram(std::uint8_t* at, const Program& program) {
    for (int i = 0; i < kChunkParams; ++i) {
      std::uint32_t bits;
      // Copies the bit pattern, so a value comes back exactly as it was saved, with no rounding
      // through text or integers.
      std::memcpy(&bits, &program.values[i], 4);
      putWord(at + 4 * i, bits);
    }
    std::memcpy(at + 4 * kChunkParams, program.name, kNameBytes);
  }
  static void readProgram(const std::uint8_t* at, Program* program) {
    for (int i = 0; i < kChunkParams; ++i) {
      std::uint32_t bits = getWord(at + 4 * i);
      std::memcpy(&program->values[i], &bits, 4);
    }
    std::memcpy(program->name, at + 4 * kChunkParams, kNameBytes);
    // The 24 bytes may arrive without a terminator, and the name getters print the field as a C
    // string.
    program->name[kNameBytes - 1] = 0;
  }

  Program mPrograms[kChunkPrograms];
  std::vector<std::uint8_t> mChunk;
};

}  // namespace
}  // namespace fixtures

VST_ENTRY_POINT { return fixtures::createFixture<fixtures::CChunks>(host); }
VST_MAIN_ALIAS()
