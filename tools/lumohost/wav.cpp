/*
 * Turns WAV bytes into float samples per channel and back. Reading pulls the file into a byte
 * vector, walks the RIFF chunks until it has met fmt and then data, and sends each sample through
 * one decoder. Writing builds the whole file image in memory before the disk is touched. A failure
 * returns false and leaves one line of text in *error, if the caller passed a string for it.
 */
#include "tools/lumohost/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumohost {
namespace {

constexpr int kTagPcm = 1;
constexpr int kTagFloat = 3;
// Says only that the real tag stands further on in the fmt chunk. readFormat replaces it, so
// decode never meets this value.
constexpr int kTagExtensible = 0xFFFE;
constexpr std::uint32_t kMaxSampleRate = 1536000;

// Little-endian reads at an offset the caller has checked.
std::uint32_t word32(const std::uint8_t* at) {
  // Each byte is widened to unsigned before its shift: at[3] is promoted to int, and a byte of
  // 0x80 or more shifted by 24 would reach the sign bit. Building the word from bytes also works
  // at any alignment.
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t word16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
bool isId(const std::uint8_t* at, const char* id) { return std::memcmp(at, id, 4) == 0; }

struct Format {
  int tag = 0;
  int channels = 0;
  std::uint32_t sampleRate = 0;
  int blockAlign = 0;
  int bits = 0;
};

// The constant false lets a caller report and leave in one return statement, or on the right of an
// ||.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The last plain field read is two bytes at offset 14, hence the minimum of 16. The byte rate at
// offset 8 is skipped, as nothing here depends on it.
bool readFormat(const std::uint8_t* at, std::uint32_t size, Format* format, std::string* error) {
  if (size < 16) return fail(error, "fmt chunk too short");
  format->tag = word16(at);
  format->channels = word16(at + 2);
  format->sampleRate = word32(at + 4);
  format->blockAlign = word16(at + 12);
  format->bits = word16(at + 14);
  if (format->tag == kTagExtensible) {
    if (size < 40) return fail(error, "extensible fmt chunk too short");
    format->tag = word16(at + 24);  // the sub-format GUID starts with the plain tag
  }
  // Tested after the extensible tag has been replaced, so plain and extensible files pass through
  // the same list of formats.
  const bool pcm = format->tag == kTagPcm &&
                   (format->bits == 8 || format->bits == 16 || format->bits == 24 ||
                    format->bits == 32);
  const bool real = format->tag == kTagFloat && (format->bits == 32 || format->bits == 64);
  if (!pcm && !real)
    return fail(error, "unsupported sample format (tag " + std::to_string(format->tag) + ", " +
                           std::to_string(format->bits) + " bits)");
  // At least one channel of at least 8 bits means a blockAlign of at least 1 once the check below
  // has passed; parseWav divides by it.
  if (format->channels < 1 || format->channels > kMaxWavChannels)
    return fail(error, "bad channel count " + std::to_string(format->channels));
  // The upper limit also keeps the rate within int, the type parseWav casts it to.
  if (format->sampleRate < 1 || format->sampleRate > kMaxSampleRate)
    return fail(error, "bad sample rate " + std::to_string(format->sampleRate));
  // Samples must be packed without gaps, because parseWav steps through them by bits / 8. 24-bit
  // stereo has to give 6; a file that keeps 24 bits in 4-byte slots gives 8 and is refused.
  if (format->blockAlign != format->channels * (format->bits / 8))
    return fail(error, "block align " + std::to_string(format->blockAlign) +
                           " does not match the channels and bits");
  return true;
}

// Expects a format that readFormat accepted: what is not float is PCM, and the default case is 32
// bits. Integer formats are divided by half their range, so the lowest value becomes -1.
float decode(const std::uint8_t* at, const Format& format) {
  if (format.tag == kTagFloat) {
    if (format.bits == 32) {
      std::uint32_t bits = word32(at);
      float value;
      std::memcpy(&value, &bits, 4);
      return value;
    }
    std::uint64_t bits = static_cast<std::uint64_t>(word32(at)) |
                         static_cast<std::uint64_t>(word32(at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return static_cast<float>(value);
  }
  switch (format.bits) {
    // 8-bit PCM is unsigned with its zero at 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
    case 8: return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<std::int16_t>(word16(at))) / 32768.0f;
    case 24: {
      // The three bytes go to the top of the word so that the shift back down copies the sign. FF
      // FF FF becomes 0xFFFFFF00 and then -1; without this it would read as 16777215.
      std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) << 8 |
                                                     static_cast<std::uint32_t>(at[1]) << 16 |
                                                     static_cast<std::uint32_t>(at[2]) << 24) >> 8;
      return static_cast<float>(value) / 8388608.0f;
    }
    default:
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word32(at))) /
                                2147483648.0);
  }
}

void put32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Keeps the low 16 bits only, so a negative sample cast to unsigned comes out in two's complement:
// -1 is written as FF FF.
void put16(std::vector<std::uint8_t>* out, std::uint32_t value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}
void putId(std::vector<std::uint8_t>* out, const char* id) { out->insert(out->end(), id, id + 4); }

// Clamps while still in double, as casting an out-of-range double to an integer is undefined. With
// scale 32768 a sample of 1.0 gives 32768 and is cut to 32767, while -1.0 fits exactly. NaN and
// infinities become 0.
std::int32_t quantise(float sample, double scale, std::int32_t low, std::int32_t high) {
  double value = std::isfinite(sample) ? std::round(static_cast<double>(sample) * scale) : 0.0;
  return static_cast<std::int32_t>(std::min<double>(high, std::max<double>(low, value)));
}

}  // namespace

// The size stored in the RIFF header is not consulted; the walk is bounded by size alone. It ends
// at the first data chunk, so later chunks are not looked at.
bool parseWav(const std::uint8_t* bytes, std::size_t size, WavData* out, std::string* error) {
  if (!bytes || size < 12 || !isId(bytes, "RIFF") || !isId(bytes + 8, "WAVE"))
    return fail(error, "not a RIFF/WAVE file");
  Format format;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = bytes + at;
    std::uint32_t chunkSize = word32(chunk + 4);
    // Cannot wrap below zero, since the loop condition guarantees the 8 header bytes.
    std::size_t room = size - (at + 8);
    if (isId(chunk, "fmt ")) {
      if (chunkSize > room) return fail(error, "fmt chunk runs past the end of the file");
      if (!readFormat(chunk + 8, chunkSize, &format, error)) return false;
      haveFormat = true;
    } else if (isId(chunk, "data")) {
      if (!haveFormat) return fail(error, "no fmt chunk before the data");
      // Takes the smaller of the claimed and the present bytes, then drops a partial last frame:
      // 10 bytes with a blockAlign of 4 give 2 frames.
      std::size_t dataBytes = std::min<std::size_t>(chunkSize, room);
      std::size_t frames = dataBytes / static_cast<std::size_t>(format.blockAlign);
      out->sampleRate = static_cast<int>(format.sampleRate);
      out->channels.assign(static_cast<std::size_t>(format.channels),
                           std::vector<float>(frames));
      const std::uint8_t* sample = chunk + 8;
      const std::size_t width = static_cast<std::size_t>(format.bits / 8);
      for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < format.channels; ++c, sample += width)
          out->channels[static_cast<std::size_t>(c)][f] = decode(sample, format);
      return true;
    }
    if (chunkSize > room) break;
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a size of 5 moves on
    // by 8 + 5 + 1 = 14.
    at += 8 + static_cast<std::size_t>(chunkSize) + (chunkSize & 1);
  }
  return fail(error, haveFormat ? "no data chunk" : "no fmt chunk");
}

bool readBytes(const std::string& path, std::vector<std::uint8_t>* out, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(error, "cannot open " + path);
  out->clear();
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
    out->insert(out->end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before the file is closed.
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok || fail(error, "cannot read " + path);
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(error, "cannot create " + path);
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes and can fail by itself, so its result counts. fclose stands
  // first in the && so that the file is closed after a failed write too.
  ok = std::fclose(file) == 0 && ok;
  return ok || fail(error, "cannot write " + path);
}

bool readWav(const std::string& path, WavData* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!readBytes(path, &bytes, error)) return false;
  // parseWav knows no file name, so its text is collected here and the path put in front;
  // readBytes already names the path.
  std::string why;
  if (parseWav(bytes.data(), bytes.size(), out, &why)) return true;
  return fail(error, path + ": " + why);
}

// The frame count comes from the first channel and the others are read to the same length. Data
// without channels becomes a mono file with no frames.
std::vector<std::uint8_t> encodeWav(const WavData& data, WavFormat format) {
  const int channels = std::max(1, data.channelCount());
  const int bits = format == WavFormat::kPcm16 ? 16 : format == WavFormat::kPcm24 ? 24 : 32;
  const auto frames = static_cast<std::uint32_t>(data.frames());
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
  const std::uint32_t dataBytes = frames * blockAlign;
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putId(&out, "RIFF");
  // Counts everything after this field: 36 header bytes, the data and its pad byte. Three mono
  // 24-bit frames are 9 data bytes, so this says 46 and the data chunk still says 9.
  put32(&out, 36 + dataBytes + (dataBytes & 1));
  putId(&out, "WAVE");
  putId(&out, "fmt ");
  put32(&out, 16);
  put16(&out, format == WavFormat::kFloat32 ? kTagFloat : kTagPcm);
  put16(&out, static_cast<std::uint32_t>(channels));
  put32(&out, static_cast<std::uint32_t>(data.sampleRate));
  put32(&out, static_cast<std::uint32_t>(data.sampleRate) * blockAlign);
  put16(&out, blockAlign);
  put16(&out, static_cast<std::uint32_t>(bits));
  putId(&out, "data");
  put32(&out, dataBytes);
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      float sample = c < data.channelCount() ? data.channels[static_cast<std::size_t>(c)][f] : 0.0f;
      switch (format) {
        case WavFormat::kFloat32: {
          // Float samples keep their exact bits, including values beyond -1..1.
          std::uint32_t bitsOf;
          std::memcpy(&bitsOf, &sample, 4);
          put32(&out, bitsOf);
          break;
        }
        case WavFormat::kPcm16:
          put16(&out, static_cast<std::uint32_t>(quantise(sample, 32768.0, -32768, 32767)));
          break;
        case WavFormat::kPcm24: {
          auto value = static_cast<std::uint32_t>(quantise(sample, 8388608.0, -8388608, 8388607));
          for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
          break;
        }
      }
    }
  }
  if (dataBytes & 1) out.push_back(0);
  return out;
}

bool writeWav(const std::string& path, const WavData& data, WavFormat format,
              std::string* error) {
  return writeBytes(path, encodeWav(data, format), error);
}

}  // namespace lumohost
