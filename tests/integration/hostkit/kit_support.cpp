/*
 * Gives the tests their way into the fixtures and the files around them. loadFixture turns a name
 * into a library path and loads it, and command then talks to the result through
 * effVendorSpecific. CJournal passes the fixtures a file path through an environment variable, so
 * it must exist before the fixture code reads that variable. tempPath supplies the path, and
 * readLines reads back what was written.
 */
#include "tests/integration/hostkit/kit_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/plugins/fixtures.h"

namespace kittest {

std::unique_ptr<hostkit::CPlugin> loadFixture(const std::string& name,
                                              const hostkit::HostSettings& settings) {
  std::string error;
  auto plugin = hostkit::load(hostkit::libraryPath(name), &error, settings);
  if (!plugin) ADD_FAILURE() << "loading " << name << ": " << error;
  return plugin;
}

// The name is fixed for each argument, so two users of the same name would delete each other's
// file.
std::string tempPath(const std::string& name) {
  std::string path = hostkit::binDir() + "kit-" + name;
  std::remove(path.c_str());
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // The file is opened in text mode, but a carriage return from a CRLF file can still reach here
    // on Linux.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

CJournal::CJournal(const std::string& name) : mPath(tempPath(name + ".journal")) {
  setEnvironment(fixtures::kJournalVariable, mPath.c_str());
}

CJournal::~CJournal() {
  // The variable goes first, so a later reader no longer finds the path of the file about to be
  // removed.
  setEnvironment(fixtures::kJournalVariable, nullptr);
  std::remove(mPath.c_str());
}

std::vector<std::string> CJournal::lines() const { return readLines(mPath); }

vst::intptr command(hostkit::CPlugin& plugin, vst::int32 command, vst::intptr value, void* ptr,
                    float opt) {
  return plugin.dispatch(vst::effVendorSpecific, command, value, ptr, opt);
}

vst::VstMidiEvent midiEvent(unsigned char status, unsigned char data1, unsigned char data2,
                            int deltaFrames) {
  vst::VstMidiEvent event;
  // Zeroes the fields not set below, and any padding, so tests can compare whole events with
  // memcmp.
  std::memset(&event, 0, sizeof(event));
  event.type = vst::kVstMidiType;
  event.byteSize = sizeof(vst::VstMidiEvent);
  event.deltaFrames = deltaFrames;
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  return event;
}

}  // namespace kittest
