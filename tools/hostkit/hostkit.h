// hostkit: a small VST 2.x host as a library. It loads a plug-in library, answers the plug-in's
// host calls as a real host does (and records them for tests), drives the dispatcher, processes
// float blocks, saves and restores chunks. Tests and lumohost drive the deliverables with it
// exactly the way a host would.
//
// Linking hostkit also builds the fixture plug-ins of tests/plugins, so that every program that
// uses the kit finds them in binDir().
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst/aeffect.h"

namespace hostkit {

// Opcodes below this are counted one by one in HostRecord::calls; higher ones share the last
// slot.
constexpr int kCountedOpcodes = 64;

// What the plug-in told the host. Filled from any thread.
struct HostRecord {
  struct Automation {
    int index;
    float value;
  };
  // Automation arrives on audio threads too (a plug-in's MIDI control): it is recorded without
  // a lock or an allocation, up to this many reports; later ones are counted only.
  static constexpr int kAutomationCapacity = 1 << 16;

  HostRecord();
  // Any thread, real-time safe.
  void recordAutomation(int index, float value);

  std::mutex mutex;  // guards the vectors
  std::vector<int> beginEdit, endEdit;
  std::vector<std::pair<int, int>> sizeWindow;
  std::atomic<int> ioChanged{0};
  std::atomic<int> callsDuringEntry{0};  // host calls made before the entry point returned
  std::atomic<int> callsWithNullEffect{0};
  std::atomic<int> wantMidi{0};
  // The flags of the last audioMasterGetTime, and whether it came during a processing call.
  std::atomic<int> timeFlagsAsked{0};
  std::atomic<int> timeAskedWhileProcessing{0};
  std::atomic<int> calls[kCountedOpcodes] = {};  // every host call, by opcode

  // The reports recorded so far, in the order their slots were taken.
  std::vector<Automation> automationSnapshot();
  int automationCount() const { return mAutomationCount.load(std::memory_order_acquire); }
  int callCount(int opcode) const;
  // While nothing reports to the host.
  void clear();

 private:
  struct AutomationSlot {
    std::atomic<int> index{0};
    std::atomic<float> value{0.0f};
    std::atomic<bool> ready{false};
  };
  std::unique_ptr<AutomationSlot[]> mAutomation;
  std::atomic<int> mAutomationCount{0};
};

// The song position the host plays: audioMasterGetTime answers it for the start of the block
// being processed (the kit's sample position advances by each processed block's frames).
struct HostTransport {
  bool givesTime = true;  // false: audioMasterGetTime answers 0
  bool playing = true;
  double tempo = 120.0;
  double startPpq = 0.0;  // the quarter-note position at sample position 0
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
  int automationState = vst::kVstAutomationOff;  // audioMasterGetAutomationState
};

// What the host answers. Set before load() where it matters.
struct HostSettings {
  float sampleRate = 44100.0f;
  int blockSize = 512;
  bool canSizeWindow = true;  // answer to canDo "sizeWindow" and audioMasterSizeWindow
  HostTransport transport;
};

// The host's identity as it answers the plug-in.
constexpr const char* kHostVendor = "Lumo";
constexpr const char* kHostProduct = "hostkit";
constexpr int kHostVendorVersion = 1;

class CPlugin;

// Loads the library at path and calls its entry point (VSTPluginMain, else main). On failure
// returns null and writes one line to *error: "cannot load FILE: reason", "FILE exports no
// VST 2.x entry point", "the entry point of FILE returned no effect", "FILE is not a VST 2.x
// effect (bad magic)". An effect with a bad magic is never called; the library is released in
// every case.
std::unique_ptr<CPlugin> load(const std::string& path, std::string* error,
                              const HostSettings& settings = {});

// Folder of the running executable, with a trailing separator; fixtures and deliverables are
// built beside the test programs.
std::string binDir();
// File name of a library built in binDir: "fx_gain" -> ".../fx_gain.dll" or ".../fx_gain.so".
std::string libraryPath(const std::string& baseName);

class CPlugin {
 public:
  // Events that processEvents hands over without allocating.
  static constexpr int kEventCapacity = 16384;
  // Scratch bytes every text is read into.
  static constexpr int kTextBuffer = 1024;

  ~CPlugin();  // closes the effect (effClose) if still open, then frees the library
  CPlugin(const CPlugin&) = delete;
  CPlugin& operator=(const CPlugin&) = delete;

  vst::AEffect* effect() const { return mEffect; }
  HostRecord& record() { return mRecord; }
  HostSettings& settings() { return mSettings; }
  const std::string& path() const { return mPath; }
  bool isResumed() const { return mResumed; }
  // Frames processed so far: the transport's sample position.
  double samplePosition() const { return mSamplePosition; }

  // Any opcode; 0 once the effect is closed. effOpen, effMainsChanged and effClose sent this way
  // are tracked like those of start(), stop() and close().
  vst::intptr dispatch(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);

  // The usual start: effOpen (the first time only), sample rate, block size, resume.
  // stop(): suspend, when resumed.
  void start();
  void stop();
  void close();  // suspends when resumed, then effClose; the effect is gone afterwards

  // Texts are read into zeroed scratch buffers of kTextBuffer bytes, far larger than the
  // interface promises, and terminated by the host: what the plug-in wrote comes back whole.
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
  // Reads into a zeroed scratch record larger than the interface's 128 bytes; *out gets the
  // 128 bytes. True when the plug-in answered non-zero.
  bool pinProperties(bool input, int index, vst::VstPinProperties* out);

  // Through the record's function pointers; 0 when the effect has none.
  float getParameter(int index);
  void setParameter(int index, float value);

  // Audio thread. Never allocates. process() calls processReplacing, or the deprecated
  // accumulating process into cleared outputs when the effect has no processReplacing.
  // processDouble() calls processDoubleReplacing only when the effect declares it
  // (kFlagCanDoubleReplacing); otherwise the outputs are cleared. Buffers hold numInputs and
  // numOutputs channels of the effect.
  void process(float** inputs, float** outputs, int frames);
  void processDouble(double** inputs, double** outputs, int frames);
  // Copies the events into the kit's own block and dispatches effProcessEvents; answers the
  // plug-in's result. Allocates only beyond kEventCapacity events.
  int processEvents(const std::vector<vst::VstMidiEvent>& events);

  // effGetChunk with index 1 for a preset, 0 for a bank; the plug-in's bytes are copied. An
  // answer below 1 or without data is an empty chunk.
  std::vector<std::uint8_t> getChunk(bool preset = false);
  vst::intptr setChunk(const std::vector<std::uint8_t>& data, bool preset = false);

  // Opens the editor into a host window of the size it asks for (before or after effEditOpen,
  // or with audioMasterSizeWindow; 320 x 240 when it never says), gives it idle time and window
  // messages for settleMs, and saves the window's pixels as a PNG. Natively the editor opens on
  // its headless window (see CEditorHost) and is captured after two ticks. False where there is
  // no editor, or none that opens here.
  bool captureEditor(const std::string& pngPath, int settleMs = 300);

 private:
  friend std::unique_ptr<CPlugin> load(const std::string&, std::string*, const HostSettings&);
  friend class CEditorHost;  // the editor host owns the host window while open
  CPlugin() = default;
  static vst::intptr VST_CALL hostCallback(vst::AEffect* effect, vst::int32 opcode,
                                           vst::int32 index, vst::intptr value, void* ptr,
                                           float opt);
  static vst::intptr callback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                              vst::intptr value, void* ptr, float opt);
  vst::intptr answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr, float opt);
  std::string readText(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0,
                       vst::intptr* result = nullptr);
  void reserveEvents(std::size_t count);
  void resizeEditorWindow(int width, int height);  // UI thread; only while capturing

  void* mLibrary = nullptr;
  vst::AEffect* mEffect = nullptr;
  bool mOpen = false;             // the effect exists and has not been closed
  bool mOpened = false;           // effOpen was sent
  bool mResumed = false;          // effMainsChanged 1 was sent last
  void* mEditorWindow = nullptr;  // the capture window while captureEditor runs
  std::string mPath;
  HostSettings mSettings;
  HostRecord mRecord;
  // What effProcessEvents gets: the events, and a VstEvents block in pointer-sized words (the
  // count and reserved word, then one pointer per event).
  std::vector<vst::VstMidiEvent> mEvents;
  std::vector<vst::intptr> mEventBlock;
  // The time record audioMasterGetTime hands out, filled anew at each question.
  vst::VstTimeInfo mTime{};
  double mSamplePosition = 0.0;
};

// ---- Editor host: an editor of a loaded plug-in in a host window, driven as a user drives it.
// Windows (hostkit_win32.cpp): a top-level captionless window on the display, shown without
// activation; the editor's own timer ticks while the kit dispatches messages, and input is
// posted as window messages. Natively (hostkit_posix.cpp): the headless window, ticked and fed
// by the kit. UI thread: the thread that opened it.
class CEditorHost {
 public:
  // Opens the editor (effEditOpen) into a host window of the size it asks for. Null, with one
  // line in *error, when the plug-in has no editor or the open fails.
  static std::unique_ptr<CEditorHost> open(CPlugin& plugin, std::string* error);
  ~CEditorHost();  // effEditClose, then the host window goes
  CEditorHost(const CEditorHost&) = delete;
  CEditorHost& operator=(const CEditorHost&) = delete;

  CPlugin& plugin() { return mPlugin; }
  // The editor window's client size now.
  int width() const;
  int height() const;
  // The client row of a toolkit position's y (origin at the bottom-left, y up): the toolkit's
  // (x, y) is the client position (x, clientRow(y)).
  int clientRow(int toolkitY) const { return height() - 1 - toolkitY; }

  // Lets count ticks of the editor's repaint timer happen (with the host's idle calls between).
  void runTicks(int count);
  // Mouse input at client positions (rows from the top). Each returns once the editor has
  // handled it, including a popup menu or file dialog it opened (answered as set below).
  // modifiers: Shift 1, Ctrl 2 (sent with the message). The editor ignores a press within
  // 55 ms of its opening or of its last accepted press: let ticks run between.
  void mouseDown(int x, int y, int button = 1, int modifiers = 0);
  void mouseMove(int x, int y, int modifiers = 0);
  void mouseUp(int x, int y, int button = 1);
  void click(int x, int y, int button = 1, int modifiers = 0);  // down, then up

  // What the next popup menu chooses: the item with this text, in the menu or a submenu;
  // null, or a text no item has, closes it without a choice. Kept until a menu opens.
  void answerMenu(const char* text);
  // What the next file dialog answers: this path, or null to cancel.
  void answerFileDialog(const char* path);
  // Types into the open edit box (its text replaced), then Enter (commit) or Escape (cancel).
  // False when no edit box is open.
  bool typeText(const char* text, bool enter);
  // The number of popup menus and file dialogs that opened so far.
  int menusOpened() const { return mMenusOpened; }
  int fileDialogsOpened() const { return mDialogsOpened; }

  // What the editor window shows, straight RGBA rows from the top.
  bool capture(std::vector<std::uint8_t>* rgba, int* width, int* height);
  bool capturePng(const std::string& path);

 private:
  explicit CEditorHost(CPlugin& plugin) : mPlugin(plugin) {}
  friend class CEditorHostDriver;

  CPlugin& mPlugin;
  void* mWindow = nullptr;  // the host window
  std::string mMenuAnswer;
  bool mHasMenuAnswer = false;
  std::string mDialogAnswer;
  bool mHasDialogAnswer = false;
  int mMenusOpened = 0;
  int mDialogsOpened = 0;
};

}  // namespace hostkit
