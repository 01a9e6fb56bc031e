// PluginVST: the VST 2.x adapter both deliverables present to their host. It owns the plug-in
// object and turns the host's calls into calls on it; it keeps no audio or parameter state of
// its own. EditorVST is the editor wrapper it hands the effect base as its editor; the wrapper
// owns the editor object.
//
// Threads: processReplacing, processDoubleReplacing and processEvents come on the host's audio
// thread, everything else on its user-interface thread. The adapter takes no locks; the
// plug-in object keeps processing and suspend/resume apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/midi_event.h"
#include "framework/plugin_config.h"
#include "framework/plugin_entry.h"
#include "framework/version.h"
#include "platform/realtime.h"
#include "vst/effect_base.h"

class CPluginBase;
class CEditorView;
class PluginVST;

class EditorVST : public vst::CVstEditor {
 public:
  // Takes ownership of view.
  EditorVST(PluginVST* effect, CEditorView* view);
  ~EditorVST() override;

  // UI thread.
  bool getRect(vst::ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;
  void parameterChanged(int index, float value);
  CEditorView* view() const { return mView.get(); }

 private:
  std::unique_ptr<CEditorView> mView;
  vst::ERect mRect{};
};

class PluginVST : public vst::CVstEffect {
 public:
  static constexpr int kVendorVersion = framework::kVendorVersion;
  static constexpr int kMaxEvents = 8192;

  // Takes ownership of plugin once constructed. Without a plug-in object, or when the editor
  // cannot be made, reports and throws; the plug-in object then stays the caller's.
  PluginVST(vst::HostCallback host, CPluginBase* plugin, int numPrograms, int numParams,
            const framework::PluginIdentity& identity);
  ~PluginVST() override;

  // ---- effect base overrides: UI thread
  vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float opt) override;
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(vst::int32 frames) override;
  void setParameter(vst::int32 index, float value) override;
  float getParameter(vst::int32 index) override;
  void getParameterDisplay(vst::int32 index, char* text) override;
  void getParameterName(vst::int32 index, char* text) override;
  void getParameterLabel(vst::int32 index, char* text) override;
  // Switches answer as switches; every other parameter has no properties of its own.
  bool getParameterProperties(vst::int32 index, vst::VstParameterProperties* properties) override;
  void setProgram(vst::int32 index) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text) override;
  vst::int32 getChunk(void** data, bool isPreset) override;
  vst::int32 setChunk(void* data, vst::int32 size, bool isPreset) override;
  bool setBypass(bool onOff) override;
  bool getEffectName(char* text) override;
  bool getProductString(char* text) override;
  bool getVendorString(char* text) override;
  vst::int32 getVendorVersion() override { return kVendorVersion; }
  vst::int32 canDo(const char* text) override;
  vst::int32 getPlugCategory() override;
  // The plug-in object's tail.
  vst::int32 getTailSize() override;

  // ---- effect base overrides: audio thread
  void processReplacing(float** inputs, float** outputs, vst::int32 frames) LUMO_REALTIME override;
  void processDoubleReplacing(double** inputs, double** outputs,
                              vst::int32 frames) LUMO_REALTIME override;
  // Hands at most kMaxEvents events to the plug-in object's queue; always answers 1.
  vst::int32 processEvents(vst::VstEvents* events) LUMO_REALTIME override;

  // ---- own operations, for the editors and the plug-in objects (UI thread)
  bool canHostResize();  // the host answers 1 to canDo "sizeWindow"
  // A user change in the editor: automatable host parameters are reported to the host first;
  // the value then always reaches the plug-in object (engine indices included).
  void setParameterFromEditor(int index, float value);
  // Any thread, audio threads included. Nothing is reported while a restore runs: the host's
  // project is not changed by taking back what it saved.
  void notifyHostAutomation(int index, float value) LUMO_REALTIME;
  // UI thread: a gesture around a user's edit of a host parameter (audioMasterBeginEdit,
  // audioMasterEndEdit), told to the host; none while a restore runs.
  bool beginEdit(int index);
  bool endEdit(int index);
  // Any thread: a restore (setChunk) is under way.
  bool isRestoring() const LUMO_REALTIME { return mRestoring.load(std::memory_order_acquire) != 0; }
  CEditorView* getEditorView() const { return mEditorView; }
  CPluginBase* getPlugin() const { return mPlugin; }

 private:
  void createEditor(const framework::PluginIdentity& identity);
  void writeNameWithCounts(char* text, std::size_t limit);
  // UI thread, at the start of the host's user-interface calls (isHostTurn): the plug-in
  // object's turn, then its new latency (initialDelay and audioMasterIOChanged) and a marked
  // project change (audioMasterUpdateDisplay) go to the host. Some hosts make these calls
  // (parameter texts above all) from other threads too; the turn, which may allocate, wait for
  // a row and call the host, runs only when the call comes on the user-interface thread.
  static bool isHostTurn(vst::int32 opcode);
  void hostTurn();
  // Whether the caller is the host's user-interface thread: the thread that built the instance
  // until the host idles the editor, then the thread that last did.
  bool onUiThread() const;
  // The user-interface thread's calls into this instance (the dispatcher, the host's and the
  // editor's parameter changes), counted while they run. The turn runs in the outermost only:
  // a call the host makes from inside one of ours (redrawing a parameter from inside
  // audioMasterAutomate) may find a row held open by the call below, which the turn would wait
  // for. enterUiCall answers whether it counted the call; leaveUiCall takes that answer.
  bool enterUiCall();
  void leaveUiCall(bool counted);
  class CUiCall;
  bool isHostParameter(vst::int32 index) const { return index >= 0 && index < mEffect.numParams; }

  CPluginBase* mPlugin;
  CEditorView* mEditorView = nullptr;   // owned by mEditorWrapper
  EditorVST* mEditorWrapper = nullptr;  // owned by the effect base
  PluginConfig mConfig{};
  std::uint8_t mNumInputs = 0;
  std::uint8_t mNumOutputs = 0;
  bool mCanBypass = false;
  bool mWantsMidi = false;
  std::atomic<std::uint64_t> mUiThread{0};  // written on the UI thread, read on every thread
  std::atomic<int> mRestoring{0};           // setChunk calls under way (UI thread writes)
  int mUiCallDepth = 0;                     // the UI thread's calls under way (UI thread only)
  // processEvents converts here rather than on the audio thread's stack (64 KB).
  MidiEventRecord mEventScratch[kMaxEvents];
};
