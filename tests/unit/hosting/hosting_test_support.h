// What the hosting tests share: where the libraries are, the system's view of a loaded
// library, the environment, and a few small readers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vst/aeffect.h"

namespace hostingtest {

// The folder of the running test executable, where every fixture and probe library lands.
std::string binDir();
// binDir, the name and the system's library extension.
std::string libraryPath(const std::string& name);
bool fileExists(const std::string& path);

// True while the system still holds the library at path (not released).
bool isLibraryResident(const std::string& path);
// Loads the library at path for the rest of the process, never to be unloaded.
bool keepResident(const std::string& path);

void setEnvironment(const char* name, const char* value);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);
// A file name in the temporary folder that no other test uses; removed first.
std::string tempFile(const std::string& name);

// The fixtures' journal for the life of this object: each user-interface call a fixture sees,
// as "LIBRARY EVENT".
class CJournal {
 public:
  explicit CJournal(const std::string& name);
  ~CJournal();
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;
  // The events of one library, in order, without its name.
  std::vector<std::string> events(const std::string& library) const;

 private:
  std::string mPath;
};

// Message boxes shown while this object lives, instead of showing them.
class CBoxCapture {
 public:
  CBoxCapture();
  ~CBoxCapture();
  CBoxCapture(const CBoxCapture&) = delete;
  CBoxCapture& operator=(const CBoxCapture&) = delete;
  std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
};

// A fixture's test command (effVendorSpecific with index = command).
vst::intptr command(vst::AEffect* effect, vst::int32 command, vst::intptr value = 0,
                    void* ptr = nullptr, float opt = 0.0f);

}  // namespace hostingtest
