// hostkit: a small VST 2.x host as a library. It loads a plug-in library, answers the plug-in's
// host calls as a real host does (and records them for tests), drives the dispatcher, processes
// float blocks, saves and restores chunks. Tests and lumohost drive the deliverables with it
// exactly the way a host would.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst/aeffect.h"

namespace hostkit {

// What the plug-in told the host. Filled from any thread.
struct HostRecord {
  struct Automation {
    int index;
    float value;
  };
  std::mutex mutex;  // guards the vectors
  std::vector<Automation> automation;
  std::vector<int> beginEdit, endEdit;
  std::vector<std::pair<int, int>> sizeWindow;
  std::atomic<int> ioChanged{0};
  std::atomic<int> callsDuringEntry{0};   // host calls made before the entry point returned
  std::atomic<int> callsWithNullEffect{0};
  std::atomic<int> wantMidi{0};

  std::vector<Automation> automationSnapshot();
  void clear();
};

// What the host answers. Set before load() where it matters.
struct HostSettings {
  float sampleRate = 44100.0f;
  int blockSize = 512;
  bool canSizeWindow = true;  // answer to canDo "sizeWindow" and audioMasterSizeWindow
};

class CPlugin;

// Loads the library at path and calls its entry point (VSTPluginMain, else main). On failure
// returns null and writes one line to *error: "cannot load FILE: reason", "FILE exports no
// VST 2.x entry point", "the entry point of FILE returned no effect", "FILE is not a VST 2.x
// effect (bad magic)".
std::unique_ptr<CPlugin> load(const std::string& path, std::string* error,
                              const HostSettings& settings = {});

// Folder of the running executable, with a trailing separator; fixtures and deliverables are
// built beside the test programs.
std::string binDir();
// File name of a library built in binDir: "fx_gain" -> ".../fx_gain.dll" or ".../fx_gain.so".
std::string libraryPath(const std::string& baseName);

class CPlugin {
 public:
  ~CPlugin();  // closes the effect (effClose) if still open, then frees the library
  CPlugin(const CPlugin&) = delete;
  CPlugin& operator=(const CPlugin&) = delete;

  vst::AEffect* effect() const { return mEffect; }
  HostRecord& record() { return mRecord; }
  HostSettings& settings() { return mSettings; }
  const std::string& path() const { return mPath; }

  vst::intptr dispatch(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

  // The usual start: effOpen, sample rate, block size, resume. stop(): suspend.
  void start();
  void stop();
  void close();  // effClose; the effect is gone afterwards

  // Texts are read into zeroed scratch buffers far larger than the interface promises, and
  // terminated by the host.
  std::string effectName();
  std::string productString();
  std::string vendorString();
  int vendorVersion();
  std::string uniqueIdText();  // four characters
  std::string paramName(int index);
  std::string paramLabel(int index);
  std::string paramDisplay(int index);
  std::string programName();
  std::string programNameIndexed(int index, bool* ok = nullptr);
  int canDo(const char* text);
  bool pinProperties(bool input, int index, vst::VstPinProperties* out);

  float getParameter(int index);
  void setParameter(int index, float value);

  // Audio thread.
  void process(float** inputs, float** outputs, int frames);
  void processDouble(double** inputs, double** outputs, int frames);
  int processEvents(const std::vector<vst::VstMidiEvent>& events);

  std::vector<std::uint8_t> getChunk(bool preset = false);
  vst::intptr setChunk(const std::vector<std::uint8_t>& data, bool preset = false);

  // Windows only: opens the editor into a host window of the size it asks for, and captures its
  // pixels to a PNG after a few paint cycles. False where there is no editor or no window system.
  bool captureEditor(const std::string& pngPath, int settleMs = 300);

 private:
  friend std::unique_ptr<CPlugin> load(const std::string&, std::string*, const HostSettings&);
  CPlugin() = default;
  static vst::intptr VST_CALL hostCallback(vst::AEffect* effect, vst::int32 opcode,
                                           vst::int32 index, vst::intptr value, void* ptr,
                                           float opt);
  vst::intptr answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                     float opt);

  void* mLibrary = nullptr;
  vst::AEffect* mEffect = nullptr;
  bool mOpen = false;
  std::string mPath;
  HostSettings mSettings;
  HostRecord mRecord;
};

}  // namespace hostkit
