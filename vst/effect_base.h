// The effect and editor base classes that a VST 2.x plug-in derives from: they own the AEffect
// record handed to the host, turn dispatcher opcodes into virtual calls with the customary
// defaults, and wrap the host callback. No exception ever leaves these entry points.
#pragma once

#include <atomic>

#include "platform/realtime.h"
#include "vst/aeffect.h"

namespace vst {

class CVstEffect;

// Editor side of an effect. The effect deletes its editor when it is destroyed.
class CVstEditor {
 public:
  explicit CVstEditor(CVstEffect* effect) : mEffect(effect) {}
  virtual ~CVstEditor() = default;
  CVstEditor(const CVstEditor&) = delete;
  CVstEditor& operator=(const CVstEditor&) = delete;

  // UI thread.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  virtual bool open(void* parentWindow) {
    mParent = parentWindow;
    return false;
  }
  virtual void close() { mParent = nullptr; }
  virtual void idle() {}

  CVstEffect* getEffect() const { return mEffect; }
  void* getParentWindow() const { return mParent; }

 protected:
  CVstEffect* mEffect;
  void* mParent = nullptr;
};

class CVstEffect {
 public:
  CVstEffect(HostCallback host, int32 numPrograms, int32 numParams);
  virtual ~CVstEffect();
  CVstEffect(const CVstEffect&) = delete;
  CVstEffect& operator=(const CVstEffect&) = delete;

  AEffect* getAeffect() { return &mEffect; }
  static CVstEffect* fromAeffect(AEffect* effect);
  HostCallback getHostCallback() const { return mHost; }

  // Configuration, normally set while constructing.
  void setNumInputs(int32 n) { mEffect.numInputs = n; }
  void setNumOutputs(int32 n) { mEffect.numOutputs = n; }
  void setUniqueID(int32 id) { mEffect.uniqueID = id; }
  void isSynth(bool on) { setFlag(kFlagIsSynth, on); }
  void programsAreChunks(bool on) { setFlag(kFlagProgramChunks, on); }
  void noTail(bool on) { setFlag(kFlagNoSoundInStop, on); }
  void canProcessReplacing(bool on) { setFlag(kFlagCanReplacing, on); }
  void canDoubleReplacing(bool on) { setFlag(kFlagCanDoubleReplacing, on); }
  void setInitialDelay(int32 frames) { mEffect.initialDelay = frames; }
  // Takes ownership; sets or clears the has-editor flag.
  void setEditor(CVstEditor* editor);
  CVstEditor* getEditor() const { return mEditor; }

  // Any thread: the host sets the rate on its UI thread while audio threads read it.
  float getSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int32 getBlockSize() const { return mBlockSize; }
  int32 getCurrentProgram() const { return mCurProgram; }
  void setCurrentProgram(int32 index) { mCurProgram = index; }

  // Host callback helpers. Each answers 0 when there is no host callback.
  // Any thread.
  intptr callHost(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr,
                  float opt = 0.0f) LUMO_REALTIME;
  int32 getHostVersion();
  void setParameterAutomated(int32 index, float value) LUMO_REALTIME;  // audioMasterAutomate
  bool ioChanged();
  bool sizeWindow(int32 width, int32 height);
  bool canHostDo(const char* text);  // true when the host answers 1
  bool beginEdit(int32 index);
  bool endEdit(int32 index);
  void wantEvents();  // audioMasterWantMidi with value 1

  // Dispatcher: maps each opcode to one of the virtual methods below.
  virtual intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt);

  // Lifecycle (UI thread).
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  // Registers for MIDI with the host when the effect is an instrument or receives MIDI.
  virtual void resume();
  virtual void setSampleRate(float rate) { mSampleRate.store(rate, std::memory_order_relaxed); }
  virtual void setBlockSize(int32 frames) { mBlockSize = frames; }

  // Audio thread.
  virtual void processReplacing(float** inputs, float** outputs, int32 frames);
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32 frames);
  virtual int32 processEvents(VstEvents* events);

  // Parameters and programs.
  virtual void setParameter(int32 index, float value);
  virtual float getParameter(int32 index);
  virtual void getParameterLabel(int32 index, char* text);
  virtual void getParameterDisplay(int32 index, char* text);
  virtual void getParameterName(int32 index, char* text);
  virtual bool canParameterBeAutomated(int32 index);
  // effGetParameterProperties: true when properties were filled (the whole record); default
  // none, and the host draws its usual control.
  virtual bool getParameterProperties(int32 index, VstParameterProperties* properties);
  virtual bool string2parameter(int32 index, char* text);
  virtual void setProgram(int32 index) { mCurProgram = index; }
  virtual int32 getProgram() { return mCurProgram; }
  virtual void setProgramName(char* name);
  virtual void getProgramName(char* name);
  virtual bool getProgramNameIndexed(int32 category, int32 index, char* text);
  virtual int32 getChunk(void** data, bool isPreset);
  virtual int32 setChunk(void* data, int32 size, bool isPreset);
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }

  // Identity and capabilities.
  virtual bool getInputProperties(int32 index, VstPinProperties* properties);
  virtual bool getOutputProperties(int32 index, VstPinProperties* properties);
  virtual int32 getPlugCategory();
  virtual bool setBypass(bool onOff);
  virtual bool getEffectName(char* name);
  virtual bool getVendorString(char* text);
  virtual bool getProductString(char* text);
  virtual int32 getVendorVersion() { return 0; }
  virtual intptr vendorSpecific(int32 index, intptr value, void* ptr, float opt);
  virtual int32 canDo(const char* text);
  virtual int32 getTailSize() { return 0; }
  virtual int32 getVstVersion() { return kHostVersion; }
  virtual bool setSpeakerArrangement(void* inputs, void* outputs);
  virtual int32 startProcess() { return 0; }
  virtual int32 stopProcess() { return 0; }

 protected:
  AEffect mEffect{};
  HostCallback mHost;
  CVstEditor* mEditor = nullptr;
  std::atomic<float> mSampleRate{44100.0f};
  int32 mBlockSize = 1024;
  int32 mCurProgram = 0;

 private:
  void setFlag(int32 flag, bool on);
};

}  // namespace vst
