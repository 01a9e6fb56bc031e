// CHostedPlugin: one Control row's hosted VST 2.x effect. Loads it from a library, makes its
// channel plan, prepares it, and carries every call the Control makes on it. One object lives
// as long as its row; without a plug-in it stays empty and answers 0, false or empty lists.
//
// The object is a little over one mebibyte (its processing buffers are members): allocate it
// on the heap. It takes no lock: the owner keeps the audio thread away from Process and
// ProcessEvents while Load or Unload run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/midi_event.h"
#include "hosting/channel_plan.h"
#include "hosting/hosted_owner.h"
#include "platform/realtime.h"
#include "vst/aeffect.h"

// Error codes of Load, OpenEditor and the Control's row operations; GetErrorText gives the texts.
enum HostedError : int {
  kHostedOk = 0,
  kHostedLibraryFailed = 1,
  kHostedNoEffect = 2,
  kHostedNoEntryPoint = 3,
  kHostedNoEditor = 4,
  kHostedNotLoaded = 5,
  kHostedBadIndex = 6,
  kHostedBadVersion = 7,
  kHostedNoReplacing = 8,
  kHostedBadChannels = 9,
};

// GetErrorText writes at most this many bytes, terminator included.
constexpr std::size_t kHostedErrorTextSize = 64;

// The lists that GetParamNames and GetProgramNames fill; every name is terminated.
struct HostedParamNameList {
  std::uint32_t count;
  char name[256][64];
};
struct HostedProgramNameList {
  std::uint32_t count;
  char name[128][96];
};
static_assert(sizeof(HostedParamNameList) == 4 + 256 * 64);
static_assert(sizeof(HostedProgramNameList) == 4 + 128 * 96);

class CHostedPlugin {
 public:
  static constexpr std::int32_t kMaxBlock = 65536;  // frames processed without allocating
  static constexpr std::uint32_t kMaxEvents = 8192;
  static constexpr std::int32_t kMaxPins = kMaxHostedPins;
  // Field sizes, terminator included, of the texts copied out by the name operations.
  static constexpr std::size_t kParamTextSize = vst::kMaxParamText;  // label and display
  static constexpr std::size_t kParamNameSize = 64;
  static constexpr std::size_t kProgramNameSize = 96;
  // Every text a plug-in writes lands in a zeroed buffer this large; the terminator is forced.
  static constexpr std::size_t kTextScratchSize = 2048;

  // owner may be null: nothing is told, and the rate is 44,100.
  CHostedPlugin(int row, CHostedOwner* owner);
  virtual ~CHostedPlugin();
  CHostedPlugin(const CHostedPlugin&) = delete;
  CHostedPlugin& operator=(const CHostedPlugin&) = delete;

  // ---- UI thread: loading
  // text holds kHostedErrorTextSize bytes; code 0 writes an empty text, unknown codes nothing.
  virtual void GetErrorText(int code, char* text);
  // Any thread.
  virtual bool IsLoaded() LUMO_REALTIME;
  // Any thread: resumed and not suspended since. A plug-in that is not running must not be
  // processed (many free their buffers in suspend); the owner passes its audio through.
  bool IsRunning() LUMO_REALTIME;
  // Loads the library only (no effect); 1 when it fails to load, else 0.
  virtual int OpenLibrary(const char* path);
  // Closes the editor and the effect, releases the library; the name stays.
  virtual void Unload();
  // Unloads, then loads path and prepares its effect; a HostedError. With diagnostics the pin
  // report is put on the clipboard and shown before Load returns.
  virtual int Load(const char* path, bool diagnostics);
  virtual vst::AEffect* GetEffect();
  virtual void SetName(const char* text);
  virtual std::string GetName();
  virtual bool IsInstrument();
  // Any thread.
  virtual bool ReceivesMidi() LUMO_REALTIME;
  // 0 passes every channel; 1..16 passes only that MIDI channel (record channel + 1).
  virtual void SetMidiChannelFilter(std::uint8_t channel);

  // ---- UI thread: the plug-in's editor window
  virtual int OpenEditor(bool recentre);
  virtual void SizeEditor(int width, int height);
  virtual void CloseEditor();
  virtual bool IsEditorOpen();
  virtual void EditorClosed();
  virtual void SetEditorPosition(int x, int y);
  // Where editor windows have no timer of their own (Linux): handles the open windows' events
  // and gives each plug-in's editor its idle call every 20 ms. Called from the Control editor's
  // idle calls; nothing to do on Windows, where each window's timer does it.
  static void IdleEditors();

  // ---- UI thread: parameters and programs. Out-of-range indices are ignored.
  virtual std::int32_t GetNumParams();
  virtual std::int32_t GetNumPrograms();
  virtual void GetParamNames(HostedParamNameList* list);
  // May switch programs to read names that the plug-in gives only for the current program;
  // the program that was current is selected again afterwards.
  virtual void GetProgramNames(HostedProgramNameList* list);
  virtual void SetProgram(std::uint32_t index);
  // Any thread (the MIDI map moves parameters from the audio thread).
  virtual void SetParameter(std::uint32_t index, float value) LUMO_REALTIME;
  virtual float GetParameter(std::uint32_t index);
  // text holds `size` bytes; the plug-in's text is cut to fit and terminated.
  virtual void GetParamLabel(std::uint32_t index, char* text, std::size_t size = kParamTextSize);
  virtual void GetParamDisplay(std::uint32_t index, char* text, std::size_t size = kParamTextSize);

  // ---- host's calls on the Control, forwarded. The effect hears the hosts' order: opened,
  // given its rate and block size, switched on; switched off only when on, and off around a
  // change of rate or block size and before it is closed.
  virtual void Suspend();
  virtual void Resume();
  // A spare notification with one value; the owner has no use for it.
  virtual void NotifyOwner(int value);
  // From the host callback, on whatever thread the plug-in calls it.
  virtual void ParameterAutomated(std::int32_t index, float value);

  // ---- UI thread: state
  virtual bool HasChunks();
  // The plug-in's own chunk (the block stays the plug-in's) or, without one, a snapshot of
  // every parameter as 32-bit floats that stays valid until the next GetChunk or SetChunk.
  virtual std::int32_t GetChunk(void** data, bool preset);
  // 1 (or the plug-in's answer) when taken; a snapshot must hold exactly one float per
  // parameter, anything else is refused with 0 and changes nothing. The plug-in's own chunk
  // reaches it as a copy with a zero byte after its end (outside the size it is given).
  virtual std::int32_t SetChunk(const void* data, std::int32_t size, bool preset);

  virtual void SetBlockSize(std::int32_t frames);
  // Any thread.
  virtual std::int32_t GetBlockSize() LUMO_REALTIME;
  virtual void SetSampleRate(float rate);
  // The owner's rate; 44,100 without an owner.
  virtual float GetSampleRate();
  // Any thread: the effect's latency as it reports it now.
  virtual std::int32_t GetInitialDelay() LUMO_REALTIME;
  // UI thread: the effect's answer to effGetTailSize (frames of sound after silence), 0 for
  // none or a negative answer.
  virtual std::int32_t GetTailSize();

  // ---- audio thread. Never allocate, lock or call the OS for blocks of up to kMaxBlock frames.
  // Hands at most kMaxEvents records to a plug-in that receives MIDI; nothing at all otherwise.
  virtual void ProcessEvents(const MidiEventRecord* events, std::uint32_t count) LUMO_REALTIME;
  // Runs one block through the effect, adapting one channel to a stereo plan and two channels
  // to a mono plan. Longer blocks than kMaxBlock get temporary buffers for the call.
  virtual void Process(float** inputs, float** outputs, std::int32_t inputCount,
                       std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME;

  // ---- beyond the row operations
  // UI thread: the module instance and owner window for the editor window.
  void SetEditorParent(void* moduleInstance, void* parentWindow);
  // The plan made by the last successful Load (empty when not loaded).
  const ChannelPlan& GetChannelPlan() const { return mPlan; }
  std::int32_t GetProcessingInputs() const { return mProcessingInputs; }
  std::int32_t GetProcessingOutputs() const { return mProcessingOutputs; }
  std::int32_t GetEffectInputs() const { return mEffectInputs; }
  std::int32_t GetEffectOutputs() const { return mEffectOutputs; }
  std::int32_t GetFirstInputPin() const { return mFirstInputPin; }
  std::int32_t GetFirstOutputPin() const { return mFirstOutputPin; }
  // The system's reason when the last OpenLibrary failed.
  const std::string& GetLibraryError() const { return mLibraryError; }
  // UI thread: the plug-in's identity texts, cut to `size` bytes and terminated; false when
  // the plug-in gave none.
  bool GetEffectName(char* text, std::size_t size);
  bool GetVendorString(char* text, std::size_t size);
  bool GetProductString(char* text, std::size_t size);
  int GetRow() const { return mRow; }

 private:
  // The editor window's procedure (hosted_editor_win32.cpp) works on the window fields.
  friend struct HostedEditorWindow;

  // Process for a caller whose channels differ from the effect's pins: the pin tables, the
  // channel adaptations and their buffers.
  void ProcessAdapted(float** inputs, float** outputs, std::int32_t inputCount,
                      std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME;
  // A dispatcher call that no exception from the plug-in gets past.
  vst::intptr Dispatch(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
  // A dispatcher call into a zeroed scratch buffer, copied out cut to size and terminated.
  vst::intptr DispatchText(vst::int32 opcode, vst::int32 index, char* text, std::size_t size);
  static bool QueryPin(void* context, bool output, std::int32_t pin, vst::VstPinProperties* record);

  // The event block handed to effProcessEvents: the interface's VstEvents, grown to kMaxEvents.
  struct EventBlock {
    vst::int32 numEvents;
    vst::intptr reserved;
    vst::VstEvent* events[kMaxEvents];
  };

  int mRow;
  CHostedOwner* mOwner;
  std::int32_t mBlockSize = 0;
  void* mModuleInstance = nullptr;
  void* mParentWindow = nullptr;
  void* mEditorWindow = nullptr;
  void* mPreviousWindowProc = nullptr;
  void* mLibrary = nullptr;
  std::string mName;
  std::string mLibraryError;
  bool mEditorOpen = false;
  vst::EntryProc mEntryPoint = nullptr;
  vst::AEffect* mEffect = nullptr;
  std::int32_t mProgramCount = 0;
  std::int32_t mParamCount = 0;
  std::int32_t mProcessingInputs = 0;
  std::int32_t mProcessingOutputs = 0;
  std::int32_t mEffectInputs = 0;
  std::int32_t mEffectOutputs = 0;
  std::int32_t mFirstInputPin = 0;
  std::int32_t mFirstOutputPin = 0;
  ChannelPlan mPlan;
  // The effect's pins are exactly the plan's channels from pin 0: a caller whose channel counts
  // match the plan hands the effect its own buffer tables.
  bool mPinsMatchPlan = false;
  std::unique_ptr<float[]> mSnapshot;
  bool mInstrument = false;
  bool mReceivesMidi = false;
  int mEditorX = 0;
  int mEditorY = 0;
  bool mPositionKnown = false;
  std::uint8_t mMidiChannelFilter = 0;
  std::atomic<bool> mRunning{false};  // set by Resume, cleared by Suspend (UI thread)

  // Processing buffers: spare output for mono mixing, dummy input (silent), dummy output, and
  // the mono mix of two channels (so the caller's input buffers are never written). The spare
  // and the mix have kPlacementRoom floats more, so that a block can start where its address
  // does not collide, modulo 4 KiB, with the caller's buffers it is copied from or to.
  static constexpr std::int32_t kPlacementRoom = 1024;
  float mSpareOutput[kMaxBlock + kPlacementRoom];
  float mDummyInput[kMaxBlock];
  float mDummyOutput[kMaxBlock];
  float mMonoMix[kMaxBlock + kPlacementRoom];
  vst::VstMidiEvent mEvents[kMaxEvents];
  EventBlock mEventBlock;
  std::int32_t mEventCount = 0;
};

// The host callback handed to every hosted plug-in. Finds its object in the effect's user
// field; without an object (null effect, or while the entry point and effOpen run) it answers
// only the host version.
vst::intptr VST_CALL AudioMasterCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                         vst::intptr value, void* ptr, float opt);
