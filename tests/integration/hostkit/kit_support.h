// What the hostkit tests share: loading fixtures, the fixture journal, the system's view of a
// library, audio buffers and the fixtures' test commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/hostkit/hostkit.h"

namespace kittest {

// Loads binDir's fixture `name`; on failure returns null and adds a test failure naming why.
std::unique_ptr<hostkit::CPlugin> loadFixture(const std::string& name,
                                              const hostkit::HostSettings& settings = {});

// True while the system still holds the library at path.
bool isLibraryResident(const std::string& path);

// value null: removes the variable.
void setEnvironment(const char* name, const char* value);

// A file name beside the test programs that no other test uses; the file is removed first.
std::string tempPath(const std::string& name);
std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// Points the fixtures' journal at a fresh file for as long as it lives.
class CJournal {
 public:
  explicit CJournal(const std::string& name);
  ~CJournal();
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;
  std::vector<std::string> lines() const;

 private:
  std::string mPath;
};

// A fixture's effVendorSpecific command (fixtures.h).
vst::intptr command(hostkit::CPlugin& plugin, vst::int32 command, vst::intptr value = 0,
                    void* ptr = nullptr, float opt = 0.0f);

// Channels of audio with the pointer table the interface wants.
template <class Sample>
class CBuffers {
 public:
  CBuffers(int channels, int frames, Sample fill = Sample(0))
      : mData(static_cast<std::size_t>(channels < 1 ? 1 : channels),
              std::vector<Sample>(static_cast<std::size_t>(frames), fill)) {
    for (auto& channel : mData) mPointers.push_back(channel.data());
  }
  Sample** table() { return mPointers.data(); }
  std::vector<Sample>& operator[](int channel) { return mData[static_cast<std::size_t>(channel)]; }

 private:
  std::vector<std::vector<Sample>> mData;
  std::vector<Sample*> mPointers;
};
using CFloatBuffers = CBuffers<float>;

vst::VstMidiEvent midiEvent(unsigned char status, unsigned char data1, unsigned char data2,
                            int deltaFrames);

}  // namespace kittest
