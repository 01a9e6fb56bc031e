// WAV files in and out: RIFF/WAVE with PCM (8, 16, 24, 32 bits) or IEEE float (32, 64 bits),
// plain or extensible. Everything read is checked against the file's own size before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumohost {

struct WavData {
  int sampleRate = 44100;
  std::vector<std::vector<float>> channels;  // one vector per channel, all the same length

  int channelCount() const { return static_cast<int>(channels.size()); }
  int frames() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};

enum class WavFormat { kFloat32, kPcm16, kPcm24 };

constexpr int kMaxWavChannels = 256;

// A data chunk that runs past the end of the file (as streaming writers leave it) is read as
// far as whole frames go. Errors name what was wrong: "not a RIFF/WAVE file", "no fmt chunk
// before the data", "unsupported sample format (tag T, B bits)", ...
bool parseWav(const std::uint8_t* bytes, std::size_t size, WavData* out, std::string* error);
bool readWav(const std::string& path, WavData* out, std::string* error);

// Samples beyond -1..1 are clipped in the PCM formats.
std::vector<std::uint8_t> encodeWav(const WavData& data, WavFormat format);
bool writeWav(const std::string& path, const WavData& data, WavFormat format, std::string* error);

bool readBytes(const std::string& path, std::vector<std::uint8_t>* out, std::string* error);
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error);

}  // namespace lumohost
