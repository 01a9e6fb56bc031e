/*
 * Locates the built libraries beside the test executable, reads text files back and lends tests
 * two captures bound to an object's lifetime. The journal directs an environment variable to a
 * fresh file, and its events are later picked from that file by library name. The message box
 * capture keeps a hook installed until it is destroyed. Commands bypass the host class and go
 * straight to an effect's dispatcher.
 */
#include "tests/unit/hosting/hosting_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/module_path.h"

namespace hostingtest {

std::string binDir() {
  char path[2048];
  if (platform::getOwnModulePath(path, sizeof(path)) == 0) return ".";
  std::string text(path);
  std::size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? "." : text.substr(0, cut);
}

std::string libraryPath(const std::string& name) {
  return binDir() + platform::pathSeparator() + name + platform::libraryExtension();
}

bool fileExists(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return file.good();
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream text(readFile(path));
  for (std::string line; std::getline(text, line);) {
    // Files are read in binary mode, so CRLF endings leave a carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string tempFile(const std::string& name) {
  std::string path = binDir() + platform::pathSeparator() + "hosting_test_" + name;
  // The result is ignored, since usually no leftover exists.
  std::remove(path.c_str());
  return path;
}

CJournal::CJournal(const std::string& name) : mPath(tempFile("journal_" + name + ".txt")) {
  setEnvironment("LUMO_FIXTURE_LOG", mPath.c_str());
}

CJournal::~CJournal() {
  setEnvironment("LUMO_FIXTURE_LOG", "");
  std::remove(mPath.c_str());
}

std::vector<std::string> CJournal::events(const std::string& library) const {
  std::vector<std::string> result;
  // The space stops fx_gain from also matching fx_gain_1in_1out.
  const std::string prefix = library + " ";
  for (const std::string& line : readLines(mPath)) {
    if (line.compare(0, prefix.size(), prefix) == 0) result.push_back(line.substr(prefix.size()));
  }
  return result;
}

CBoxCapture::CBoxCapture() {
  // The hook holds this object's address, so the destructor must clear it.
  platform::setMessageBoxHook(
      [this](const char* caption, const char* text) { boxes.emplace_back(caption, text); });
}

CBoxCapture::~CBoxCapture() {
  platform::setMessageBoxHook({});
}

vst::intptr command(vst::AEffect* effect, vst::int32 command, vst::intptr value, void* ptr,
                    float opt) {
  if (!effect || !effect->dispatcher) return 0;
  return effect->dispatcher(effect, vst::effVendorSpecific, command, value, ptr, opt);
}

}  // namespace hostingtest
