// CPluginBase: the common base of the Control's and the Client's plug-in objects. The adapter
// talks only to this interface; instances call one another's objects through it too (instance
// messages and the Control's services for Clients).
//
// It holds what every plug-in object needs: the parameter set and program bank (owned by the
// derived class), the configuration, sample rate and latency, a data block for the editor, the
// incoming MIDI queue, and the hand-off that keeps suspend/resume from overlapping processing.
// Operations without a sensible default are pure; the others are hooks with harmless defaults.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/midi_event.h"
#include "framework/midi_hand_over.h"
#include "framework/parameter_notice.h"
#include "framework/plugin_config.h"
#include "platform/realtime.h"
#include "platform/spin_lock.h"

class PluginVST;
class CParamContainer;
class CProgramBank;

// Sample formats of processing buffers.
enum : int { kFormatFloat32 = 4, kFormatFloat64 = 5 };

class CPluginBase {
 public:
  static constexpr int kMidiQueueSize = 8192;

  CPluginBase();
  virtual ~CPluginBase();
  CPluginBase(const CPluginBase&) = delete;
  CPluginBase& operator=(const CPluginBase&) = delete;

  // ---- latency, sample rate, configuration (UI thread; getSampleRate from any thread)
  virtual void setLatency(int samples);  // also sets the latency-changed mark
  virtual int getLatency();
  virtual void setSampleRate(double rate);
  virtual double getSampleRate();
  virtual PluginConfig getConfig();
  virtual void setBlockSize(int frames);
  // Returns the latency-changed mark and clears it (set after construction).
  virtual bool takeLatencyChanged();
  // A stored editor size; -1, -1 when there is none.
  virtual void getWindowSizeHint(int* width, int* height);

  // ---- what the host is told between its calls
  // UI thread: the longest time, in frames, that the sound may go on after the input fell
  // silent (the answer to effGetTailSize). Default 0.
  virtual int getTailSize();
  // UI thread: the adapter's call at the start of the host's calls that come on its
  // user-interface thread (the editor's idle call, program and parameter texts, the editor
  // rectangle), never from processing. The plug-in object brings its latency (setLatency) up to
  // date here; the adapter then tells the host of a new latency and of a marked project change.
  // Default: nothing.
  virtual void onHostTurn();
  // Any thread: a change that only the chunk remembers (the host offers to save the project).
  // However many come before the host's next user-interface call, it hears of them once.
  void markProjectChanged() LUMO_REALTIME {
    mProjectChanged.store(true, std::memory_order_release);
  }
  // UI thread: the mark, cleared; clearProjectChanged after a restore, which leaves the project
  // as the host saved it.
  bool takeProjectChanged() { return mProjectChanged.exchange(false, std::memory_order_acq_rel); }
  void clearProjectChanged() { mProjectChanged.store(false, std::memory_order_release); }

  // ---- parameters (UI thread unless said otherwise)
  virtual int getNumParams();   // host parameters
  virtual int getParamCount();  // logical identifiers of the parameter set (index table size)
  // Ignored while a program is applied. mode 0: value in host form, 1: plain form.
  // storeInProgram also keeps the value, in the form given, in the current program.
  virtual void setParameterValue(int index, float value, int mode, bool storeInProgram);
  virtual void setParameter(int index, float value, int mode, bool storeInProgram);
  // The plain value when plain is true, else the host value; 0 for an index without parameter.
  virtual float getParameter(int index, bool plain);
  // Any thread: shows a value in the editor, through its notice when there is one.
  virtual void showParameter(int index, float value);
  // UI thread: the editor's notice (null: none). The editor outlives every call made through
  // it: it is set once the editor exists and the editor is deleted after this object.
  void setParameterNotice(CParameterNotice* notice) {
    mNotice.store(notice, std::memory_order_release);
  }
  // Null or 0 for an index without parameter.
  virtual const char* getParameterName(int index);
  virtual float getParameterMinimum(int index);
  virtual float getParameterMaximum(int index);
  virtual float getParameterDefault(int index);
  virtual int getParameterIntegerProperty(int index);
  virtual const char* getParameterLabel(int index);
  // The texts a host shows for a host parameter, into text (size bytes, terminated). Any
  // thread: some hosts ask from threads other than their user-interface thread; neither
  // allocates or waits. Default: the plain value as "%.2f", and the parameter's label.
  virtual void getParameterDisplayText(int index, char* text, std::size_t size);
  virtual void getParameterLabelText(int index, char* text, std::size_t size);
  // A host parameter that is an on/off switch (drawn as one by hosts that ask). Default none.
  virtual bool isParameterSwitch(int index);
  // flags: bit 0 enabled, bit 1 (value 2) automatable. Without the per-parameter arrays, or
  // for an index beyond them, every parameter is enabled and automatable.
  virtual void setParameterFlags(int index, int flags);
  virtual int getParameterFlags(int index);
  virtual bool isParameterEnabled(int index);
  virtual bool isParameterAutomatable(int index) LUMO_REALTIME;

  // buffer: count word c, kind word k (2 host parameters, 3 every logical identifier), then
  // room for c - 1 values. Writes the host value of i at word i + 1 when c matches the kind's
  // count plus 1. Null or c below 2: true without writing; any other mismatch: false.
  virtual bool getAllParameterValues(std::int32_t* buffer);
  virtual CParamContainer* getParamContainer() = 0;

  // ---- instance messages (hub/instance_messages.h has the formats); default: refused
  virtual bool routePut(void* message);
  virtual bool routeGet(void* message);
  virtual bool answerGet(void* message);
  virtual bool acceptPut(void* message);

  // ---- programs and chunks (UI thread)
  virtual int getNumPrograms();
  // Applies the program with parameter writes locked out.
  virtual void setProgram(int index);
  virtual void setProgramName(const char* name);
  virtual void getProgramName(char* name);
  virtual bool getProgramNameIndexed(int category, int index, char* name);
  // Default: nothing saved (0) or restored (0).
  virtual int getChunk(void** data, bool isPreset);
  virtual int setChunk(const void* data, int size, bool isPreset);

  // ---- identity
  virtual bool getVendorString(char* text);  // "Korvane"
  virtual bool getEffectName(char* text) = 0;

  virtual void setChannelCounts(int inputs, int outputs);  // configuration bytes 1 and 2
  virtual void setBypass(bool onOff);

  // ---- processing
  // UI thread, never overlapping processAudio.
  virtual void onSuspendChanged(bool suspended) = 0;
  // Audio thread. inputs and outputs are float* (format 4) or double* (format 5) arrays.
  virtual void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                            int format, int reserved) LUMO_REALTIME = 0;
  // UI thread: waits until no block is being processed, runs onSuspendChanged, then lets
  // processing go on. Never call it from inside processing.
  virtual void setSuspended(bool suspended);
  // Audio thread: the hand-off with setSuspended, MIDI delivery, then processAudio. Never
  // waits: a block that meets a suspend or resume under way passes its audio through (outputs
  // without an input are silenced) and leaves the queued MIDI for the next block.
  virtual void process(void** inputs, void** outputs, int numIn, int numOut, int frames, int format,
                       int reserved) LUMO_REALTIME;

  // ---- MIDI (audio thread)
  // Appends to the incoming buffer, as many as fit in kMidiQueueSize; the rest is dropped.
  // Only when the plug-in receives MIDI (configuration byte 8).
  virtual void queueMidiEvents(const MidiEventRecord* records, int count) LUMO_REALTIME;
  // The events due in a block of frames: carried ones first, then the newly queued ones; later
  // events are carried to the next block with frames subtracted. Sorted by deltaFrames (stable)
  // unless raw mode is on, which hands over what was queued as it came. The list stays valid
  // until the next call.
  virtual void takeMidiEvents(const MidiEventRecord** records, int* count,
                              int frames) LUMO_REALTIME;
  virtual void handleMidiEvent(const MidiEventRecord& record) LUMO_REALTIME;
  virtual void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME;
  // Set while the plug-in object is built, before processing starts.
  virtual void setMidiBlockMode(bool on);
  virtual void setMidiRawMode(bool on);

  // ---- the adapter (stored by the entry point; not owned)
  PluginVST* getAdapter() const { return mAdapter; }
  void setAdapter(PluginVST* adapter) { mAdapter = adapter; }

 protected:
  // For the derived constructor: the parameter set and program bank it owns, and the
  // per-parameter flag arrays (every parameter enabled and automatable; throws bad_alloc).
  void attachParameters(CParamContainer* params);
  void attachPrograms(CProgramBank* programs);
  void allocateParameterFlags();
  // Any thread, audio threads included: the value without the plug-in object's reaction
  // (ignored while a program is applied); storeInProgram keeps it in the current program too.
  void storeParameter(int index, float value, int mode, bool storeInProgram) LUMO_REALTIME;
  // Any thread: the stored host value (0 for an index without parameter), as getParameter
  // answers it before an override's own answers.
  float storedHostValue(int index) const LUMO_REALTIME;
  // Cleared by every processed block, set by every suspend or resume.
  bool isStateChanged() const { return mStateChanged.load(std::memory_order_relaxed); }

  CParamContainer* mParams = nullptr;  // owned by the derived class
  int mParamCount = 0;
  const std::uint32_t* mIndexTable = nullptr;  // logical identifier -> index
  CProgramBank* mPrograms = nullptr;           // owned by the derived class
  int mProgramCount = 0;
  PluginConfig mConfig{};
  bool mBypass = false;
  std::atomic<double> mSampleRate{44100.0};  // written on the UI thread, read anywhere
  int mLatency = 0;
  bool mLatencyChanged = true;
  unsigned char* mAutomatable = nullptr;  // one byte per parameter; null: all automatable
  unsigned char* mEnabled = nullptr;      // one byte per parameter; null: all enabled
  PluginVST* mAdapter = nullptr;
  std::atomic<CParameterNotice*> mNotice{nullptr};
  // Set while a program is applied; parameter writes are ignored meanwhile.
  std::atomic<bool> mParameterLock{false};

 private:
  // False when a suspend or resume is under way: the block is not processed.
  bool enterProcessing() LUMO_REALTIME;

  std::unique_ptr<unsigned char[]> mFlagStore;  // backs mAutomatable and mEnabled

  // MIDI queue: the host's events are handed over to the taking side without copying under a
  // lock.
  framework::CMidiHandOver<kMidiQueueSize> mIncoming;
  // Touched by the taking side only.
  MidiEventRecord mDelivered[kMidiQueueSize];
  int mDeliveredCount = 0;
  MidiEventRecord mCarried[2][kMidiQueueSize];  // the current list and the one being built
  int mCarriedCount = 0;
  int mCarriedSelector = 0;
  MidiEventRecord mSortScratch[kMidiQueueSize];  // merge sort works here, never allocates
  bool mMidiBlockMode = false;
  bool mMidiRawMode = false;

  // Hand-off between processing and suspend/resume: each side raises its own flag, then looks
  // at the other's. Both the raise and the look are sequentially consistent, so at most one
  // side sees the way clear. The audio side backs off (lowers its flag and passes the block
  // through) when it finds a suspend under way; only the suspend side waits.
  std::atomic<bool> mProcessing{false};
  std::atomic<bool> mSuspending{false};
  std::atomic<bool> mStateChanged{false};
  std::atomic<bool> mProjectChanged{false};  // markProjectChanged, from any thread
  std::mutex mSuspendCallers;                // one suspend or resume at a time (UI side only)
};
