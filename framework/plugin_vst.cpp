#include "framework/plugin_vst.h"

#include <cstdio>
#include <cstring>

#include "framework/editor_view.h"
#include "framework/errors.h"
#include "framework/pass_through.h"
#include "framework/plugin_base.h"
#include "platform/bounded_text.h"
#include "platform/module_path.h"
#include "platform/thread_id.h"

namespace {

// Longest parameter name or label handed to a host (they are short; this only bounds a copy).
constexpr std::size_t kMaxCopiedText = 63;

void copyText(const char* from, char* to) {
  platform::copyBounded(to, kMaxCopiedText + 1, from);
}

}  // namespace

// ---- EditorVST

EditorVST::EditorVST(PluginVST* effect, CEditorView* view) : CVstEditor(effect), mView(view) {}

EditorVST::~EditorVST() = default;

bool EditorVST::getRect(vst::ERect** rect) {
  if (!rect) return false;
  *rect = nullptr;
  if (!mView) return false;
  int width = 0, height = 0;
  mView->getSize(&width, &height);
  mRect.top = 0;
  mRect.left = 0;
  mRect.bottom = static_cast<vst::int16>(height);
  mRect.right = static_cast<vst::int16>(width);
  *rect = &mRect;
  return true;
}

bool EditorVST::open(void* parentWindow) {
  mParent = parentWindow;
  return mView && mView->open(parentWindow, -1, -1);
}

void EditorVST::idle() {
  if (mView) mView->idle();
}

void EditorVST::close() {
  if (mView) mView->close();
  mParent = nullptr;
}

void EditorVST::parameterChanged(int index, float value) {
  if (mView) mView->parameterChanged(index, value);
}

// ---- PluginVST: construction

PluginVST::PluginVST(vst::HostCallback host, CPluginBase* plugin, int numPrograms, int numParams,
                     const framework::PluginIdentity& identity)
    : CVstEffect(host, numPrograms, numParams), mPlugin(plugin) {
  mUiThread.store(platform::currentThreadId(), std::memory_order_relaxed);
  if (!plugin)
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, framework::kCaptionFramework,
                              "PluginVST::PluginVST");

  mConfig = plugin->getConfig();
  isSynth(mConfig.isInstrument != 0);
  programsAreChunks(mConfig.chunks != 0);
  noTail(mConfig.hasTail == 0);
  canDoubleReplacing(mConfig.doublePrecision != 0);
  mCanBypass = mConfig.canBypass != 0;
  mWantsMidi = mConfig.receivesMidi != 0;
  mNumInputs = mConfig.numInputs;
  mNumOutputs = mConfig.numOutputs;
  setNumInputs(mNumInputs);
  setNumOutputs(mNumOutputs);
  canProcessReplacing(true);

  plugin->setSampleRate(static_cast<double>(CVstEffect::getSampleRate()));
  setInitialDelay(plugin->getLatency());
  CVstEffect::resume();  // registers for MIDI with the host
  plugin->setSuspended(false);

  const bool oneInOneOut = mNumInputs == 1 && mNumOutputs == 1;
  setUniqueID(oneInOneOut ? identity.uniqueIdOneInOneOut : identity.uniqueId);

  createEditor(identity);
}

void PluginVST::createEditor(const framework::PluginIdentity& identity) {
  if (!identity.createEditor) return;  // this build has no editor
  CEditorView* view = nullptr;
  try {
    view = identity.createEditor(this, mPlugin, platform::getOwnModuleHandle(),
                                 identity.editorWidth, identity.editorHeight);
    if (!view) throw framework::kErrorNotEnoughMemory;
    auto* wrapper = new EditorVST(this, view);
    mEditorView = view;
    mPlugin->setParameterNotice(view);
    view = nullptr;  // the wrapper owns it now
    mEditorWrapper = wrapper;
    setEditor(wrapper);
    if (!mEditorView->announcesEditor()) mEffect.flags &= ~vst::kFlagHasEditor;
  } catch (...) {
    delete view;
    mPlugin->setParameterNotice(nullptr);
    mEditorView = nullptr;
    mEditorWrapper = nullptr;
    setEditor(nullptr);
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, identity.caption,
                              "PluginVST::PluginVSTConstructorRest");
  }
}

PluginVST::~PluginVST() {
  // An editor still open at close is closed while the plug-in object it shows still exists.
  if (mEditorWrapper && mEditorView && mEditorView->isOpen()) mEditorWrapper->close();
  delete mPlugin;
  mPlugin = nullptr;
  // The effect base deletes the wrapper, and with it the editor object.
}

// ---- dispatcher: the few opcodes whose arguments the base would pass on loosely

bool PluginVST::isHostTurn(vst::int32 opcode) {
  // Calls hosts make on their user-interface thread, often and whether the transport runs or
  // not; never effProcessEvents or the parameter calls, which some hosts make from audio
  // threads.
  switch (opcode) {
    case vst::effEditIdle:
    case vst::effEditGetRect:
    case vst::effGetProgram:
    case vst::effGetProgramName:
    case vst::effGetProgramNameIndexed:
    case vst::effGetParamLabel:
    case vst::effGetParamDisplay:
    case vst::effGetParamName: return true;
    default: return false;
  }
}

void PluginVST::hostTurn() {
  mPlugin->onHostTurn();
  const int latency = mPlugin->getLatency();
  if (latency != mEffect.initialDelay) {
    setInitialDelay(latency);
    mPlugin->takeLatencyChanged();  // told now: the next resume need not tell it again
    ioChanged();
  }
  if (mPlugin->takeProjectChanged()) callHost(vst::audioMasterUpdateDisplay);
}

bool PluginVST::onUiThread() const {
  return platform::currentThreadId() == mUiThread.load(std::memory_order_relaxed);
}

bool PluginVST::enterUiCall() {
  if (!onUiThread()) return false;
  ++mUiCallDepth;
  return true;
}

void PluginVST::leaveUiCall(bool counted) {
  if (counted) --mUiCallDepth;
}

// One call into this instance, counted when it comes on the user-interface thread.
class PluginVST::CUiCall {
 public:
  explicit CUiCall(PluginVST& adapter) : mAdapter(adapter), mCounted(adapter.enterUiCall()) {}
  ~CUiCall() { mAdapter.leaveUiCall(mCounted); }
  CUiCall(const CUiCall&) = delete;
  CUiCall& operator=(const CUiCall&) = delete;
  // The user-interface thread's own call, not one made from inside another of ours.
  bool outermost() const { return mCounted && mAdapter.mUiCallDepth == 1; }

 private:
  PluginVST& mAdapter;
  const bool mCounted;
};

vst::intptr PluginVST::dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                  float opt) {
  // Only the user-interface thread opens and idles the editor.
  if (opcode == vst::effEditOpen || opcode == vst::effEditIdle)
    mUiThread.store(platform::currentThreadId(), std::memory_order_relaxed);
  const CUiCall call(*this);
  if (isHostTurn(opcode) && call.outermost()) hostTurn();
  switch (opcode) {
    case vst::effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index == 1) : 0;
    case vst::effSetChunk:
      // A size that does not fit 32 bits is no chunk of ours.
      if (value < 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<vst::int32>(value), index == 1);
    case vst::effSetBypass:
      if (!mCanBypass) return 0;
      mPlugin->setBypass(value == 1);
      return 1;
    default: return CVstEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

// ---- lifecycle

void PluginVST::suspend() {
  mPlugin->setSuspended(true);
}

void PluginVST::resume() {
  CVstEffect::resume();
  mPlugin->setSuspended(false);
  if (mPlugin->takeLatencyChanged()) {
    setInitialDelay(mPlugin->getLatency());
    ioChanged();
  }
}

void PluginVST::setSampleRate(float rate) {
  CVstEffect::setSampleRate(rate);
  mPlugin->setSampleRate(static_cast<double>(rate));
}

void PluginVST::setBlockSize(vst::int32 frames) {
  CVstEffect::setBlockSize(frames);
  mPlugin->setBlockSize(frames);
}

// ---- audio thread

void PluginVST::processReplacing(float** inputs, float** outputs, vst::int32 frames) {
  if (!outputs) return;
  if (!inputs && mNumInputs) {
    // Nothing to hear: the outputs are silent rather than what the host's buffers held.
    framework::passThrough(static_cast<float* const*>(nullptr), outputs, 0, mNumOutputs, frames);
    return;
  }
  mPlugin->process(reinterpret_cast<void**>(inputs), reinterpret_cast<void**>(outputs), mNumInputs,
                   mNumOutputs, frames, kFormatFloat32, 0);
}

void PluginVST::processDoubleReplacing(double** inputs, double** outputs, vst::int32 frames) {
  if (!outputs) return;
  if (!inputs && mNumInputs) {
    framework::passThrough(static_cast<double* const*>(nullptr), outputs, 0, mNumOutputs, frames);
    return;
  }
  mPlugin->process(reinterpret_cast<void**>(inputs), reinterpret_cast<void**>(outputs), mNumInputs,
                   mNumOutputs, frames, kFormatFloat64, 0);
}

vst::int32 PluginVST::processEvents(vst::VstEvents* events) {
  if (!events) return 1;
  int n = events->numEvents;
  if (n < 0) n = 0;
  if (n > kMaxEvents) n = kMaxEvents;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // Only MIDI events carry MIDI bytes: a sysex record holds a size and a pointer where a MIDI
    // event holds its bytes. Empty slots and every other type are skipped.
    const vst::VstEvent* event = events->events[i];
    if (!event || event->type != vst::kVstMidiType) continue;
    const auto* e = reinterpret_cast<const vst::VstMidiEvent*>(event);
    const auto status = static_cast<std::uint8_t>(e->midiData[0]);
    MidiEventRecord& r = mEventScratch[count++];
    r.channel = static_cast<std::uint8_t>(status & 0x0f);
    r.status = static_cast<std::uint8_t>(status & 0xf0);
    r.data1 = static_cast<std::uint8_t>(e->midiData[1] & 0x7f);
    r.data2 = static_cast<std::uint8_t>(e->midiData[2] & 0x7f);
    r.deltaFrames = e->deltaFrames;
  }
  if (count > 0) mPlugin->queueMidiEvents(mEventScratch, count);
  return 1;
}

// ---- parameters

void PluginVST::setParameter(vst::int32 index, float value) {
  // Every enabled index goes through, the engine's own indices above the host parameters
  // too (a Control row is linked by index 112 + row); the plug-in object ignores the rest.
  if (index < 0 || !mPlugin->isParameterEnabled(index)) return;
  const CUiCall call(*this);
  mPlugin->setParameter(index, value, 0, true);
  if (mEditorView) mEditorView->parameterChanged(index, value);
}

float PluginVST::getParameter(vst::int32 index) {
  return index >= 0 ? mPlugin->getParameter(index, false) : 0.0f;
}

void PluginVST::getParameterDisplay(vst::int32 index, char* text) {
  if (!text) return;
  text[0] = 0;
  if (!isHostParameter(index)) return;
  mPlugin->getParameterDisplayText(index, text, vst::kMaxParamText);
  text[vst::kMaxParamText - 1] = 0;
}

void PluginVST::getParameterName(vst::int32 index, char* text) {
  copyText(isHostParameter(index) ? mPlugin->getParameterName(index) : nullptr, text);
}

void PluginVST::getParameterLabel(vst::int32 index, char* text) {
  if (!text) return;
  text[0] = 0;
  if (!isHostParameter(index)) return;
  char label[kMaxCopiedText + 1] = {};
  mPlugin->getParameterLabelText(index, label, sizeof(label));
  label[kMaxCopiedText] = 0;
  copyText(label, text);
}

bool PluginVST::getParameterProperties(vst::int32 index, vst::VstParameterProperties* properties) {
  if (!properties || !isHostParameter(index) || !mPlugin->isParameterSwitch(index)) return false;
  vst::VstParameterProperties answer{};
  answer.flags = vst::kParameterIsSwitch;
  const char* name = mPlugin->getParameterName(index);
  std::snprintf(answer.label, sizeof(answer.label), "%s", name ? name : "");
  std::memcpy(properties, &answer, sizeof(answer));
  return true;
}

// ---- programs and chunks

void PluginVST::setProgram(vst::int32 index) {
  mPlugin->setProgram(index);
  if (mEditorView) {
    for (int i = 0; i < mEffect.numParams; ++i)
      mEditorView->parameterChanged(i, mPlugin->getParameter(i, false));
  }
  setCurrentProgram(index);
}

void PluginVST::setProgramName(char* name) {
  mPlugin->setProgramName(name);
}

void PluginVST::getProgramName(char* name) {
  mPlugin->getProgramName(name);
}

bool PluginVST::getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text) {
  return mPlugin->getProgramNameIndexed(category, index, text);
}

vst::int32 PluginVST::getChunk(void** data, bool isPreset) {
  return mPlugin->getChunk(data, isPreset);
}

vst::int32 PluginVST::setChunk(void* data, vst::int32 size, bool isPreset) {
  // The plug-in object takes its saved state back through its usual paths, which report what
  // they change; the host hears none of it.
  mRestoring.fetch_add(1, std::memory_order_acq_rel);
  const vst::int32 taken = mPlugin->setChunk(data, size, isPreset);
  mRestoring.fetch_sub(1, std::memory_order_acq_rel);
  return taken;
}

// ---- identity and capabilities

bool PluginVST::setBypass(bool onOff) {
  if (!mCanBypass) return false;
  mPlugin->setBypass(onOff);
  return true;
}

// The plug-in object's effect name with the channel counts, cut to limit bytes.
void PluginVST::writeNameWithCounts(char* text, std::size_t limit) {
  char name[vst::kTextScratch] = {};
  mPlugin->getEffectName(name);
  name[sizeof(name) - 1] = 0;
  char full[vst::kTextScratch + 32];
  std::snprintf(full, sizeof(full), "%s_%din_%dout", name, mNumInputs, mNumOutputs);
  std::size_t n = std::strlen(full);
  if (n > limit - 1) n = limit - 1;
  std::memcpy(text, full, n);
  text[n] = 0;
}

bool PluginVST::getEffectName(char* text) {
  if (!text) return false;
  writeNameWithCounts(text, vst::kMaxEffectName);
  return true;
}

bool PluginVST::getProductString(char* text) {
  if (!text) return false;
  writeNameWithCounts(text, vst::kMaxVendorText);
  return true;
}

bool PluginVST::getVendorString(char* text) {
  if (!text) return false;
  mPlugin->getVendorString(text);
  return true;
}

vst::int32 PluginVST::canDo(const char* text) {
  if (!text) return 0;
  if (mCanBypass && std::strcmp(text, "bypass") == 0) return 1;
  if (mWantsMidi &&
      (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0))
    return 1;
  return 0;
}

vst::int32 PluginVST::getTailSize() {
  return mPlugin->getTailSize();
}

vst::int32 PluginVST::getPlugCategory() {
  return mConfig.isInstrument ? vst::kCategorySynth : vst::kCategoryEffect;
}

// ---- own operations

bool PluginVST::canHostResize() {
  return canHostDo("sizeWindow");
}

void PluginVST::setParameterFromEditor(int index, float value) {
  const CUiCall call(*this);
  if (index >= 0 && index < mEffect.numParams && mPlugin->isParameterAutomatable(index))
    notifyHostAutomation(index, value);
  mPlugin->setParameter(index, value, 0, true);
}

void PluginVST::notifyHostAutomation(int index, float value) LUMO_REALTIME {
  if (isRestoring()) return;
  if (getHostCallback()) setParameterAutomated(index, value);
}

bool PluginVST::beginEdit(int index) {
  return !isRestoring() && CVstEffect::beginEdit(index);
}

bool PluginVST::endEdit(int index) {
  return !isRestoring() && CVstEffect::endEdit(index);
}
