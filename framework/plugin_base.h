// CPluginBase: the common base of the Control's and the Client's plug-in objects. The adapter
// talks only to this interface; instances call one another's objects through it too (instance
// messages and the Control's services for Clients).
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/midi_event.h"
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

  // ---- latency, sample rate, configuration (UI thread)
  virtual void setLatency(int samples);
  virtual int getLatency();
  virtual void setSampleRate(double rate);
  virtual double getSampleRate();
  virtual PluginConfig getConfig();
  virtual void setBlockSize(int frames);
  virtual bool takeLatencyChanged();
  virtual void getWindowSizeHint(int* width, int* height);

  // ---- parameters (UI thread unless said otherwise)
  virtual int getNumParams();
  virtual int getParamCount();
  virtual void setParameterValue(int index, float value, int mode, bool raw, bool storeInProgram);
  virtual void setParameter(int index, float value, int mode, bool raw, bool storeInProgram);
  virtual float getParameter(int index, bool plain);
  virtual void showParameter(int index, float value) = 0;
  virtual const char* getParameterName(int index);
  virtual float getParameterMinimum(int index);
  virtual float getParameterMaximum(int index);
  virtual float getParameterDefault(int index);
  virtual int getParameterIntegerProperty(int index);
  virtual const char* getParameterLabel(int index);
  virtual void setParameterFlags(int index, int flags);
  virtual int getParameterFlags(int index);
  virtual bool isParameterEnabled(int index);
  virtual bool isParameterAutomatable(int index);

  // ---- editor message hooks (true when no message is given, false otherwise)
  virtual bool editorMessage(void* message);
  virtual bool editorQuery(void* message);
  virtual bool editorNotify(void* message);
  // buffer: count word c, kind word k (2 parameters, 3 container), then room for c - 1 values.
  virtual bool getAllParameterValues(std::int32_t* buffer);
  virtual CParamContainer* getParamContainer() = 0;

  // ---- instance messages (hub/instance_messages.h has the formats)
  virtual bool routePut(void* message);
  virtual bool routeGet(void* message);
  virtual bool answerGet(void* message);
  virtual bool acceptPut(void* message);

  // ---- data block shared with the editor; buffers are {int32 n; n bytes}
  virtual void* getDataBlock();
  virtual void setDataBlock(void* block);
  virtual int getDataBlockSize();
  virtual void setDataBlockSize(int bytes);
  virtual void* copyDataBlockOut(void* buffer);
  virtual void* copyDataBlockIn(void* buffer);

  // ---- programs and chunks (UI thread)
  virtual int getNumPrograms();
  virtual void setProgram(int index);
  virtual void setProgramName(const char* name);
  virtual void getProgramName(char* name);
  virtual bool getProgramNameIndexed(int category, int index, char* name);
  virtual int getChunk(void** data, bool isPreset);
  virtual int setChunk(const void* data, int size, bool isPreset);

  // ---- identity
  virtual bool getVendorString(char* text);
  virtual bool getEffectName(char* text) = 0;

  virtual void setChannelCounts(int inputs, int outputs);
  virtual void setBypass(bool onOff);

  // ---- processing
  // UI thread, never overlapping processAudio.
  virtual void onSuspendChanged(bool suspended) = 0;
  // Audio thread. inputs and outputs are float* (format 4) or double* (format 5) arrays.
  virtual void processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                            int format, int reserved) LUMO_REALTIME = 0;
  // UI thread: waits until no block is being processed, then switches.
  virtual void setSuspended(bool suspended);
  // Audio thread: the hand-off with setSuspended, MIDI delivery, then processAudio.
  virtual void process(void** inputs, void** outputs, int numIn, int numOut, int frames,
                       int format, int reserved) LUMO_REALTIME;

  // ---- MIDI (audio thread)
  virtual void queueMidiEvents(const MidiEventRecord* records, int count) LUMO_REALTIME;
  virtual void takeMidiEvents(const MidiEventRecord** records, int* count,
                              int frames) LUMO_REALTIME;
  virtual void handleMidiEvent(const MidiEventRecord& record) LUMO_REALTIME;
  virtual void handleMidiBlock(const MidiEventRecord* records, int count) LUMO_REALTIME;
  virtual void setMidiBlockMode(bool on);
  virtual void setMidiRawMode(bool on);

  // ---- services of the Control, called by Clients and hosted plug-ins (default: nothing)
  virtual void learnMidiController(int target, int channel, int controller);
  virtual int getClientLatency(int clientNumber) LUMO_REALTIME;
  virtual void editorStateChanged(int row, int open);
  virtual void hostedParameterChanged(int row, int parameter, float value);
  virtual void queueClientMidi(int clientNumber, const MidiEventRecord* records,
                               int count) LUMO_REALTIME;
  virtual void processClient(int clientNumber, void** inputs, void** outputs, int numIn,
                             int numOut, int frames, int format) LUMO_REALTIME;
  virtual int getClientParameterBase();

  // ---- the adapter (stored by the entry point; not owned)
  PluginVST* getAdapter() const { return mAdapter; }
  void setAdapter(PluginVST* adapter) { mAdapter = adapter; }

 protected:
  // Set by the derived constructor.
  CParamContainer* mParams = nullptr;  // owned by the derived class
  int mParamCount = 0;
  const std::uint32_t* mIndexTable = nullptr;  // logical identifier -> index
  CProgramBank* mPrograms = nullptr;  // owned by the derived class
  int mProgramCount = 0;
  PluginConfig mConfig{};
  bool mBypass = false;
  double mSampleRate = 44100.0;
  int mLatency = 0;
  bool mLatencyChanged = true;
  unsigned char* mAutomatable = nullptr;  // one byte per parameter; null: all automatable
  unsigned char* mEnabled = nullptr;      // one byte per parameter; null: all enabled
  void* mDataBlock = nullptr;
  int mDataBlockSize = 0;
  PluginVST* mAdapter = nullptr;
  std::atomic<bool> mParameterLock{false};  // set while a program is applied

 private:
  void sortDelivered(int count) LUMO_REALTIME;

  // MIDI queue: the host's events arrive in one buffer while the other is taken.
  platform::CSpinLock mMidiLock;
  MidiEventRecord mIncoming[2][kMidiQueueSize];
  int mIncomingCount[2] = {0, 0};
  int mWriteSelector = 0;
  MidiEventRecord mDelivered[kMidiQueueSize];
  int mDeliveredCount = 0;
  MidiEventRecord mCarried[kMidiQueueSize];
  int mCarriedCount = 0;
  MidiEventRecord mCarriedNext[kMidiQueueSize];
  MidiEventRecord mSortScratch[kMidiQueueSize];  // merge sort works here, never allocates
  bool mMidiBlockMode = false;
  bool mMidiRawMode = false;

  // Hand-off between processing and suspend/resume.
  std::atomic<bool> mProcessing{false};
  std::atomic<bool> mSuspending{false};
  std::atomic<bool> mStateChanged{false};
};
