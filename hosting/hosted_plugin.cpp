// CHostedPlugin: loading, unloading, names, parameters, programs and state. Processing is in
// hosted_process.cpp, the editor window in hosted_editor*.cpp, the host callback in
// host_callback.cpp.
#include "hosting/hosted_plugin.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "hosting/diagnostics.h"
#include "hosting/hosted_owner.h"
#include "platform/bounded_text.h"
#include "platform/library.h"
#include "vst/realtime_unchecked.h"

namespace {

// Indexed directly by HostedError, so the entries must stay in the order of that enum. A new code
// needs its text at the same position and a matching upper bound in GetErrorText.
const char* const kErrorTexts[] = {
    "",
    "The selected item does not seem to be a valid plug-in.",
    "Creation of Effect failed.",
    "Could not find Entry Point.",
    "Plugin has no Editor.",
    "No Plugin loaded.",
    "Index out of Range.",
    "Unsupported VST Version.",
    "The selected Plug-In does not support processReplacing.",
    "Unable to handle the Input/Output Configuration.",
};

}  // namespace

// The large buffers have no initialisers in the class, so they are zeroed here. mDummyInput has to
// start out as silence because it stands in for input pins that no caller channel feeds.
CHostedPlugin::CHostedPlugin(int row, CHostedOwner* owner) : mRow(row), mOwner(owner) {
  std::memset(mSpareOutput, 0, sizeof(mSpareOutput));
  std::memset(mDummyInput, 0, sizeof(mDummyInput));
  std::memset(mDummyOutput, 0, sizeof(mDummyOutput));
  std::memset(mMonoMix, 0, sizeof(mMonoMix));
  std::memset(mEvents, 0, sizeof(mEvents));
  mEventBlock.numEvents = 0;
  mEventBlock.reserved = 0;
  // Pointer i always points to event i; ProcessEvents only fills the events and the count.
  for (std::uint32_t i = 0; i < kMaxEvents; ++i) {
    // These pointers lead into the object itself, so they hold only while it stays at one address;
    // the deleted copy operations keep it there.
    mEventBlock.events[i] = reinterpret_cast<vst::VstEvent*>(&mEvents[i]);
  }
}

CHostedPlugin::~CHostedPlugin() {
  // A virtual call from a destructor runs this class's Unload, not an override, so a derived class
  // has to release its own resources in its own destructor.
  Unload();
}

void CHostedPlugin::GetErrorText(int code, char* text) {
  // The last valid code is the last index of kErrorTexts. A code such as 10 or -1 returns before
  // the table is read and leaves text as it was.
  if (!text || code < 0 || code > kHostedBadChannels) return;
  platform::copyBounded(text, kHostedErrorTextSize, kErrorTexts[code]);
}

bool CHostedPlugin::IsLoaded() LUMO_REALTIME {
  return mEffect != nullptr;
}
bool CHostedPlugin::IsRunning() LUMO_REALTIME {
  return mRunning.load(std::memory_order_acquire);
}

// Leaves mEffect null: only Load goes on to create an effect. The error text is cleared before
// each attempt, and Unload does not touch it, so the reason can still be read after Load has
// failed and cleaned up.
int CHostedPlugin::OpenLibrary(const char* path) {
  if (mLibrary) Unload();
  mPositionKnown = false;
  mLibraryError.clear();
  mLibrary = platform::loadLibrary(path, &mLibraryError);
  return mLibrary ? 0 : 1;
}

// Also the clean-up for each failed step of Load, so it must cope with any partly loaded state: no
// library, a library without an effect, or an effect that was never switched on. The name, block
// size, MIDI filter and last parameter snapshot survive it.
void CHostedPlugin::Unload() {
  mPositionKnown = false;
  if (mLibrary) {
    // The order matters: the editor goes first while the effect still exists, then the effect is
    // switched off and closed, and the library is freed last because the dispatcher's code lives
    // in it.
    CloseEditor();
    if (mEffect) {
      if (IsRunning()) Suspend();  // a plug-in is switched off before it is closed
      Dispatch(vst::effClose);
      mEffect = nullptr;
      mEntryPoint = nullptr;
    }
    platform::freeLibrary(mLibrary);
  }
  mLibrary = nullptr;
  mEffect = nullptr;
  mEntryPoint = nullptr;
  mProgramCount = 0;
  mParamCount = 0;
  mProcessingInputs = 0;
  mProcessingOutputs = 0;
  mEffectInputs = 0;
  mEffectOutputs = 0;
  mFirstInputPin = 0;
  mFirstOutputPin = 0;
  mPinsMatchPlan = false;
  mPlan = ChannelPlan{};
  mInstrument = false;
  mReceivesMidi = false;
  mEventCount = 0;
}

// Runs in stages: library, entry point, effect record, effOpen, channel plan, then switching on.
// Each failure calls Unload before it returns its code, so the object ends up either fully loaded
// or empty.
int CHostedPlugin::Load(const char* path, bool diagnostics) {
  mFirstInputPin = 0;
  mFirstOutputPin = 0;
  mEffectInputs = 0;
  mEffectOutputs = 0;
  mReceivesMidi = false;
  mPositionKnown = false;
  Unload();

  if (OpenLibrary(path) != 0) {
    Unload();
    return kHostedLibraryFailed;
  }

  void* entry = platform::findSymbol(mLibrary, "VSTPluginMain");
  // The older entry name is tried only when the library does not export VSTPluginMain.
  if (!entry) entry = platform::findSymbol(mLibrary, "main");
  if (!entry) {
    Unload();
    return kHostedNoEntryPoint;
  }
  mEntryPoint = reinterpret_cast<vst::EntryProc>(entry);

  vst::AEffect* effect = nullptr;
  try {
    // The plug-in may call AudioMasterCallback before this returns, when there is no effect record
    // of ours to find the object through; it then gets only the host version.
    effect = mEntryPoint(&AudioMasterCallback);
  } catch (...) {
    effect = nullptr;
  }
  // Anything that is not an effect record has no dispatcher we could safely call.
  if (!effect || effect->magic != vst::kEffectMagic || !effect->dispatcher) {
    // mEffect is still null here, so Unload frees the library without sending effClose to a record
    // that failed the check.
    Unload();
    return kHostedNoEffect;
  }
  // The user field is ours; whatever the plug-in left there must not be taken for an object
  // while effOpen runs.
  effect->user = nullptr;
  // Dispatch works through mEffect, so it must be set before effOpen. From here on a failure also
  // closes the effect.
  mEffect = effect;

  Dispatch(vst::effOpen);
  // From this point the callback can find this object, so calls the plug-in makes from later
  // dispatches reach it.
  effect->user = this;
  Dispatch(vst::effGetVstVersion);

  mInstrument = (effect->flags & vst::kFlagIsSynth) != 0;

  if ((effect->flags & vst::kFlagCanReplacing) == 0 || !effect->processReplacing) {
    Unload();
    return kHostedNoReplacing;
  }

  const std::int32_t inputs = effect->numInputs;
  const std::int32_t outputs = effect->numOutputs;
  std::string report;
  if (diagnostics) WriteReportPins(report, inputs, outputs, path, &QueryPin, this);

  // QueryPin asks the opened effect about its pins, with this object as its context.
  const ChannelPlan plan = MakeChannelPlan(inputs, outputs, &QueryPin, this);
  if (diagnostics) WriteReportPlan(report, plan);
  // Only a plan found by searching the pins can start past pin 0. For any other source the first
  // pin stays at the 0 that Unload set.
  if (plan.input.source == PlanSource::kStereoSearch ||
      plan.input.source == PlanSource::kMonoSearch) {
    mFirstInputPin = plan.input.firstPin;
  }
  if (plan.output.source == PlanSource::kStereoSearch ||
      plan.output.source == PlanSource::kMonoSearch) {
    mFirstOutputPin = plan.output.firstPin;
  }

  if (plan.complete()) {
    // The texts go in writable copies: the plug-in gets a plain pointer.
    char events[] = "receiveVstEvents";
    char midiEvents[] = "receiveVstMidiEvent";
    // Only an exact 1 counts as yes, so an answer of 0 or -1 leaves MIDI off. Either of the two
    // capabilities is enough.
    mReceivesMidi = Dispatch(vst::effCanDo, 0, 0, events) == 1;
    if (Dispatch(vst::effCanDo, 0, 0, midiEvents) == 1) mReceivesMidi = true;
    // The hosts' order: rate and block size while the effect is off, then switched on.
    SetSampleRate(GetSampleRate());
    // 0 means that no block size has been given yet; the effect then hears of it from a later
    // SetBlockSize, which switches it off around the change.
    if (mBlockSize != 0) SetBlockSize(mBlockSize);
    Resume();
  }

  // Published before the plan is judged, so the report also appears for a plug-in that is about to
  // be refused for its channels.
  if (diagnostics) {
    WriteReportFirstPins(report, mFirstInputPin, mFirstOutputPin);
    PublishReport(report);
  }

  if (!plan.complete()) {
    Unload();
    return kHostedBadChannels;
  }

  // The count is stored before SetProgram, which checks its index against it and would otherwise
  // ignore program 0. A negative count from the plug-in becomes 0, which keeps the later casts to
  // unsigned valid.
  mProgramCount = std::max<std::int32_t>(effect->numPrograms, 0);
  if (mProgramCount != 0) SetProgram(0);
  mParamCount = std::max<std::int32_t>(effect->numParams, 0);

  mPlan = plan;
  mEffectInputs = inputs;
  mEffectOutputs = outputs;
  mProcessingInputs = plan.input.channels;
  mProcessingOutputs = plan.output.channels;
  // Decides whether Process may pass the caller's tables straight on. An effect with 2 inputs and
  // 2 outputs on a stereo plan from pin 0 qualifies; one with 2 inputs and 8 outputs does not,
  // since its other six output pins need dummy buffers from ProcessAdapted.
  mPinsMatchPlan = mFirstInputPin == 0 && mFirstOutputPin == 0 &&
                   mEffectInputs == mProcessingInputs && mEffectOutputs == mProcessingOutputs;
  return kHostedOk;
}

vst::AEffect* CHostedPlugin::GetEffect() {
  return mEffect;
}

void CHostedPlugin::SetName(const char* text) {
  mName = text ? text : "";
}

std::string CHostedPlugin::GetName() {
  return mName;
}

bool CHostedPlugin::IsInstrument() {
  return mInstrument;
}

bool CHostedPlugin::ReceivesMidi() LUMO_REALTIME {
  return mReceivesMidi;
}

void CHostedPlugin::SetMidiChannelFilter(std::uint8_t channel) {
  mMidiChannelFilter = channel;
}

std::int32_t CHostedPlugin::GetNumParams() {
  // Read from the effect at each call, whereas SetParameter and GetParameter check against the
  // count taken at load.
  return mEffect ? std::max<std::int32_t>(mEffect->numParams, 0) : 0;
}

std::int32_t CHostedPlugin::GetNumPrograms() {
  return mEffect ? std::max<std::int32_t>(mEffect->numPrograms, 0) : 0;
}

void CHostedPlugin::GetParamNames(HostedParamNameList* list) {
  if (!list) return;
  std::memset(list, 0, sizeof(*list));
  // The list has room for 256 names, so a plug-in with 300 parameters gets its first 256 listed
  // and count says 256.
  const std::int32_t count = std::min<std::int32_t>(GetNumParams(), 256);
  for (std::int32_t i = 0; i < count; ++i) {
    DispatchText(vst::effGetParamName, i, list->name[i], sizeof(list->name[i]));
  }
  list->count = static_cast<std::uint32_t>(count);
}

void CHostedPlugin::GetProgramNames(HostedProgramNameList* list) {
  if (!list) return;
  std::memset(list, 0, sizeof(*list));
  const std::int32_t count = std::min<std::int32_t>(GetNumPrograms(), 128);
  // Read before the loop, because the fallback below may change the current program.
  const vst::intptr current = count > 0 ? Dispatch(vst::effGetProgram) : 0;
  bool switched = false;
  for (std::int32_t i = 0; i < count; ++i) {
    // An answer of 0 means that the plug-in did not name the program by index, which starts the
    // slower way through effSetProgram.
    if (DispatchText(vst::effGetProgramNameIndexed, i, list->name[i], sizeof(list->name[i])) == 0) {
      // The plug-in names only its current program.
      Dispatch(vst::effSetProgram, 0, i);
      switched = true;
      DispatchText(vst::effGetProgramName, 0, list->name[i], sizeof(list->name[i]));
    }
  }
  // Listing must not leave the plug-in on another program than the user chose.
  if (switched && current >= 0 && current < mProgramCount) Dispatch(vst::effSetProgram, 0, current);
  list->count = static_cast<std::uint32_t>(count);
}

void CHostedPlugin::SetProgram(std::uint32_t index) {
  // One unsigned comparison suffices because mProgramCount is never negative; with no programs
  // every index is refused.
  if (!mEffect || index >= static_cast<std::uint32_t>(mProgramCount)) return;
  Dispatch(vst::effSetProgram, 0, static_cast<vst::intptr>(index));
}

void CHostedPlugin::SetParameter(std::uint32_t index, float value) LUMO_REALTIME {
  // The bound is the count taken at load, so it costs no call into the plug-in on the audio
  // thread.
  if (!mEffect || index >= static_cast<std::uint32_t>(mParamCount) || !mEffect->setParameter)
    return;
  LUMO_UNCHECKED_BEGIN  // the plug-in's code, and the guard against what it throws
      try {
    mEffect->setParameter(mEffect, static_cast<vst::int32>(index), value);
  } catch (...) {
  }
  LUMO_UNCHECKED_END
}

float CHostedPlugin::GetParameter(std::uint32_t index) {
  // No effect, a bad index and an exception all give 0.0, which a caller cannot tell from a real
  // value of 0.
  if (!mEffect || index >= static_cast<std::uint32_t>(mParamCount) || !mEffect->getParameter) {
    return 0.0f;
  }
  try {
    return mEffect->getParameter(mEffect, static_cast<vst::int32>(index));
  } catch (...) {
    return 0.0f;
  }
}

void CHostedPlugin::GetParamLabel(std::uint32_t index, char* text, std::size_t size) {
  // On this early return text is left untouched, so the caller should initialise it;
  // GetParamDisplay does the same.
  if (!mEffect || index >= static_cast<std::uint32_t>(mParamCount)) return;
  DispatchText(vst::effGetParamLabel, static_cast<vst::int32>(index), text, size);
}

void CHostedPlugin::GetParamDisplay(std::uint32_t index, char* text, std::size_t size) {
  if (!mEffect || index >= static_cast<std::uint32_t>(mParamCount)) return;
  DispatchText(vst::effGetParamDisplay, static_cast<vst::int32>(index), text, size);
}

// The flag is cleared before the plug-in is told, so IsRunning already answers false while the
// plug-in's own suspend code runs. The exchange also makes a second call do nothing.
void CHostedPlugin::Suspend() {
  // Only a running effect is switched off: many plug-ins assert that they were switched on.
  if (!mRunning.exchange(false, std::memory_order_acq_rel)) return;
  if (mEffect) Dispatch(vst::effMainsChanged, 0, 0);
}

void CHostedPlugin::Resume() {
  // A second call while running is ignored, so the plug-in never hears two switch-ons in a row
  // from here.
  if (!mEffect || IsRunning()) return;
  Dispatch(vst::effMainsChanged, 0, 1);
  // Release: what the plug-in prepared in its resume is visible to the next block's thread.
  mRunning.store(true, std::memory_order_release);
}

void CHostedPlugin::NotifyOwner(int) {}

void CHostedPlugin::ParameterAutomated(std::int32_t index, float value) {
  // Runs on the plug-in's calling thread, without a lock or a hand-over to another thread; the
  // owner has to cope with that.
  if (mOwner) mOwner->hostedParameterChanged(mRow, index, value);
}

bool CHostedPlugin::HasChunks() {
  return mEffect && (mEffect->flags & vst::kFlagProgramChunks) != 0;
}

std::int32_t CHostedPlugin::GetChunk(void** data, bool preset) {
  if (!mEffect || !data) return 0;
  *data = nullptr;
  if (HasChunks()) {
    // Index 1 asks for the current program alone, 0 for the whole bank. The plug-in stores its
    // block's address through data and returns the size in bytes.
    vst::intptr size = Dispatch(vst::effGetChunk, preset ? 1 : 0, 0, data);
    // A size that does not fit the 32-bit result, or a size without a block, counts as no chunk,
    // and data is reset so that no stray pointer gets out.
    if (size <= 0 || size > std::numeric_limits<std::int32_t>::max() || !*data) {
      *data = nullptr;
      return 0;
    }
    return static_cast<std::int32_t>(size);
  }
  // Keeps the byte count within 32 bits: with 4-byte floats, at most 536,870,911 parameters pass.
  if (mParamCount == 0 || mParamCount > std::numeric_limits<std::int32_t>::max() /
                                            static_cast<std::int32_t>(sizeof(float))) {
    return 0;
  }
  std::unique_ptr<float[]> snapshot(
      new (std::nothrow) float[static_cast<std::size_t>(mParamCount)]);
  if (!snapshot) return 0;
  for (std::int32_t i = 0; i < mParamCount; ++i)
    snapshot[i] = GetParameter(static_cast<std::uint32_t>(i));
  // The old snapshot is replaced only once the new one is complete, so a failed allocation leaves
  // a pointer handed out earlier valid.
  mSnapshot = std::move(snapshot);
  *data = mSnapshot.get();
  return mParamCount * static_cast<std::int32_t>(sizeof(float));
}

std::int32_t CHostedPlugin::SetChunk(const void* data, std::int32_t size, bool preset) {
  if (!mEffect || !data || size < 0) return 0;
  if (HasChunks()) {
    // A copy with a zero byte after its end: some plug-ins read their chunk as a C string.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
    if (!copy) return 0;
    std::memcpy(copy.get(), data, static_cast<std::size_t>(size));
    copy[static_cast<std::size_t>(size)] = 0;
    // The size passed on leaves out the added zero byte. The copy is freed on return, so it lasts
    // only for this call.
    return static_cast<std::int32_t>(Dispatch(vst::effSetChunk, preset ? 1 : 0, size, copy.get()));
  }
  // With 3 parameters only a size of 12 bytes is accepted. The check comes before any parameter is
  // set, so a refused block changes nothing.
  if (mParamCount == 0 ||
      static_cast<std::size_t>(size) != static_cast<std::size_t>(mParamCount) * sizeof(float)) {
    return 0;
  }
  std::unique_ptr<float[]> snapshot(
      new (std::nothrow) float[static_cast<std::size_t>(mParamCount)]);
  if (!snapshot) return 0;
  // The block may sit at any offset inside a larger chunk: copy, never cast.
  std::memcpy(snapshot.get(), data, static_cast<std::size_t>(size));
  // Replaced only after the copy, so data may point into the snapshot that an earlier GetChunk
  // handed out.
  mSnapshot = std::move(snapshot);
  for (std::int32_t i = 0; i < mParamCount; ++i) {
    SetParameter(static_cast<std::uint32_t>(i), mSnapshot[i]);
  }
  return 1;
}

void CHostedPlugin::SetBlockSize(std::int32_t frames) {
  // Kept even without an effect, so that the next Load can pass it on.
  mBlockSize = frames;
  if (!mEffect) return;
  // A running effect is switched off around the change, as hosts do.
  const bool running = IsRunning();
  if (running) Suspend();
  Dispatch(vst::effSetBlockSize, 0, frames);
  if (running) Resume();
}

std::int32_t CHostedPlugin::GetBlockSize() LUMO_REALTIME {
  return mBlockSize;
}

void CHostedPlugin::SetSampleRate(float rate) {
  // Unlike the block size, the rate is not stored: Load asks the owner for it again.
  if (!mEffect) return;
  const bool running = IsRunning();
  if (running) Suspend();
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  if (running) Resume();
}

float CHostedPlugin::GetSampleRate() {
  return mOwner ? static_cast<float>(mOwner->hostedSampleRate()) : 44100.0f;
}

std::int32_t CHostedPlugin::GetInitialDelay() LUMO_REALTIME {
  return mEffect ? mEffect->initialDelay : 0;
}

std::int32_t CHostedPlugin::GetTailSize() {
  // Without an effect Dispatch answers 0, so no separate check is needed here.
  const vst::intptr tail = Dispatch(vst::effGetTailSize);
  if (tail <= 0) return 0;
  // The answer is pointer-sized and can exceed 32 bits in a 64-bit build; it is capped rather than
  // cut, which could turn it negative.
  return tail > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(tail);
}

void CHostedPlugin::SetEditorParent(void* moduleInstance, void* parentWindow) {
  mModuleInstance = moduleInstance;
  mParentWindow = parentWindow;
}

bool CHostedPlugin::GetEffectName(char* text, std::size_t size) {
  // Emptied first so that the caller finds an empty text, not old contents, when no effect is
  // loaded. The two functions below do the same.
  if (text && size) text[0] = 0;
  return mEffect && DispatchText(vst::effGetEffectName, 0, text, size) != 0;
}

bool CHostedPlugin::GetVendorString(char* text, std::size_t size) {
  if (text && size) text[0] = 0;
  return mEffect && DispatchText(vst::effGetVendorString, 0, text, size) != 0;
}

bool CHostedPlugin::GetProductString(char* text, std::size_t size) {
  if (text && size) text[0] = 0;
  return mEffect && DispatchText(vst::effGetProductString, 0, text, size) != 0;
}

// A result of 0 can mean no effect, an exception or the plug-in's own answer. Callers treat all
// three as nothing given.
vst::intptr CHostedPlugin::Dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value,
                                    void* ptr, float opt) {
  if (!mEffect || !mEffect->dispatcher) return 0;
  try {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

vst::intptr CHostedPlugin::DispatchText(vst::int32 opcode, vst::int32 index, char* text,
                                        std::size_t size) {
  char scratch[kTextScratchSize];
  std::memset(scratch, 0, sizeof(scratch));
  vst::intptr answer = Dispatch(opcode, index, 0, scratch);
  // A plug-in that fills the whole scratch buffer leaves no terminator, and the copy below needs
  // one.
  scratch[sizeof(scratch) - 1] = 0;
  // Copied whatever the answer was: a plug-in may write its text and still return 0, and one that
  // writes nothing yields an empty text from the zeroed buffer.
  platform::copyBounded(text, size, scratch);
  return answer;
}

// Static so that the channel plan and the pin report can call it through a plain function pointer;
// context carries the object.
bool CHostedPlugin::QueryPin(void* context, bool output, std::int32_t pin,
                             vst::VstPinProperties* record) {
  auto* self = static_cast<CHostedPlugin*>(context);
  // Room for labels written far past their 64 bytes.
  alignas(vst::VstPinProperties) char scratch[kTextScratchSize];
  std::memset(scratch, 0, sizeof(scratch));
  vst::intptr answer = self->Dispatch(
      output ? vst::effGetOutputProperties : vst::effGetInputProperties, pin, 0, scratch);
  // Only the record's own size is copied out, so anything the plug-in wrote beyond it stays in
  // scratch. If it wrote nothing, record is all zeros.
  std::memcpy(record, scratch, sizeof(*record));
  return answer != 0;
}

// ---- the editor window's state, the same whatever shows the window

bool CHostedPlugin::IsEditorOpen() {
  return mEditorOpen;
}

void CHostedPlugin::EditorClosed() {
  // Cleared before the owner is told, so an owner that asks IsEditorOpen from its handler already
  // gets false.
  mEditorOpen = false;
  if (mOwner) mOwner->editorStateChanged(mRow, 0);
}

void CHostedPlugin::SetEditorPosition(int x, int y) {
  mEditorX = x;
  mEditorY = y;
}
