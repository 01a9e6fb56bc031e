/*
 * Carries calls between a VST host and a C++ effect object. The host sees only the AEffect record;
 * its function pointers lead to the trampolines, which find the object through the record and pass
 * the call on. The dispatcher unpacks each opcode's arguments into a call of one method, and the
 * default methods here give neutral answers. Calls in the other direction go through callHost. The
 * object lives until the host sends effClose, after which the record must not be used.
 */
#include "vst/effect_base.h"

#include <cstring>

#include "vst/realtime_unchecked.h"

namespace vst {
namespace {

// The record's trampolines. Exceptions never cross the interface: a throwing call answers 0.
intptr VST_CALL dispatchTrampoline(AEffect* e, int32 opcode, int32 index, intptr value, void* ptr,
                                   float opt) {
  CVstEffect* effect = CVstEffect::fromAeffect(e);
  if (!effect) return 0;
  try {
    intptr result = effect->dispatcher(opcode, index, value, ptr, opt);
    // Comes after dispatcher has returned, because close() still runs on the object; the result is
    // held in a local for the same reason. The delete means an effect has to be created with new
    // and must not be deleted by anyone else after effClose.
    if (opcode == effClose) delete effect;
    return result;
  } catch (...) {
    return 0;
  }
}

// The accumulating call adds nothing to the outputs. It is installed so that a host which still
// calls it finds a valid function and not a null pointer.
void VST_CALL processTrampoline(AEffect*, float**, float**, int32) {}

// Has no return value to report with, so after an exception the host gets whatever the buffers
// held at that moment.
void VST_CALL processReplacingTrampoline(AEffect* e, float** in, float** out, int32 frames) {
  CVstEffect* effect = CVstEffect::fromAeffect(e);
  if (!effect) return;
  try {
    effect->processReplacing(in, out, frames);
  } catch (...) {
  }
}

void VST_CALL processDoubleTrampoline(AEffect* e, double** in, double** out, int32 frames) {
  CVstEffect* effect = CVstEffect::fromAeffect(e);
  if (!effect) return;
  try {
    effect->processDoubleReplacing(in, out, frames);
  } catch (...) {
  }
}

void VST_CALL setParameterTrampoline(AEffect* e, int32 index, float value) {
  CVstEffect* effect = CVstEffect::fromAeffect(e);
  if (!effect) return;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

float VST_CALL getParameterTrampoline(AEffect* e, int32 index) {
  CVstEffect* effect = CVstEffect::fromAeffect(e);
  if (!effect) return 0.0f;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

}  // namespace

// Wires the record to the trampolines. They have to be free functions with the C signature, since
// a pointer to a member function cannot be stored there. The host is not called from here, only
// remembered.
CVstEffect::CVstEffect(HostCallback host, int32 numPrograms, int32 numParams) : mHost(host) {
  mEffect.magic = kEffectMagic;
  mEffect.dispatcher = dispatchTrampoline;
  mEffect.process = processTrampoline;
  mEffect.setParameter = setParameterTrampoline;
  mEffect.getParameter = getParameterTrampoline;
  mEffect.numPrograms = numPrograms;
  mEffect.numParams = numParams;
  // Every effect starts out as mono in, stereo out.
  mEffect.numInputs = 1;
  mEffect.numOutputs = 2;
  mEffect.ioRatio = 1.0f;
  // fromAeffect depends on this: without it the trampolines would find no object and drop their
  // calls.
  mEffect.object = this;
  mEffect.uniqueID = fourCC('N', 'o', 'E', 'f');
  mEffect.version = 1;
  mEffect.processReplacing = processReplacingTrampoline;
  mEffect.processDoubleReplacing = processDoubleTrampoline;
}

// The effect owns its editor, so an editor passed to setEditor must come from new and must not be
// deleted elsewhere.
CVstEffect::~CVstEffect() {
  delete mEditor;
  mEditor = nullptr;
}

// Null for a null record and for one whose object is not set. The cast is exact because the
// constructor stored a CVstEffect pointer; storing the address of a derived class instead could be
// off under multiple inheritance.
CVstEffect* CVstEffect::fromAeffect(AEffect* effect) {
  return effect ? static_cast<CVstEffect*>(effect->object) : nullptr;
}

void CVstEffect::setFlag(int32 flag, bool on) {
  if (on)
    mEffect.flags |= flag;
  else
    mEffect.flags &= ~flag;
}

// Takes ownership and deletes the editor it replaces. Passing the current one again leaves it
// alive, and passing null removes it. The flag follows, so the record and mEditor agree on whether
// there is an editor.
void CVstEffect::setEditor(CVstEditor* editor) {
  if (mEditor != editor) delete mEditor;
  mEditor = editor;
  setFlag(kFlagHasEditor, editor != nullptr);
}

// The one way out to the host for the methods below. Without a callback it answers 0, which they
// take as a refusal or as no version.
intptr CVstEffect::callHost(int32 opcode, int32 index, intptr value, void* ptr,
                            float opt) LUMO_REALTIME {
  if (!mHost) return 0;
  LUMO_UNCHECKED_BEGIN  // the host's code
  return mHost(&mEffect, opcode, index, value, ptr, opt);
  LUMO_UNCHECKED_END
}

int32 CVstEffect::getHostVersion() {
  return static_cast<int32>(callHost(audioMasterVersion));
}

// Only tells the host about the new value; setParameter is not called here.
void CVstEffect::setParameterAutomated(int32 index, float value) LUMO_REALTIME {
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool CVstEffect::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool CVstEffect::sizeWindow(int32 width, int32 height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

// Only an exact 1 counts as yes, so a host that answers -1 or 0 is treated as unable. The
// const_cast is there because the callback takes a plain void*.
bool CVstEffect::canHostDo(const char* text) {
  return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) == 1;
}

bool CVstEffect::beginEdit(int32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool CVstEffect::endEdit(int32 index) { return callHost(audioMasterEndEdit, index) != 0; }

void CVstEffect::wantEvents() { callHost(audioMasterWantMidi, 0, 1); }

// Repeats the request for MIDI each time processing is switched on, for synths and for effects
// whose canDo answers 1. An override that does not call this version loses that request.
void CVstEffect::resume() {
  if ((mEffect.flags & kFlagIsSynth) || canDo("receiveVstMidiEvent") == 1) wantEvents();
}

// The default processing leaves the output buffers as the host passed them, neither cleared nor
// copied from the input.
void CVstEffect::processReplacing(float**, float**, int32) {}
void CVstEffect::processDoubleReplacing(double**, double**, int32) {}
int32 CVstEffect::processEvents(VstEvents*) { return 0; }

void CVstEffect::setParameter(int32, float) {}
float CVstEffect::getParameter(int32) { return 0.0f; }
// The text defaults write a terminator, so the host reads an empty string and not what was in its
// buffer before. They need no null test because dispatcher has already made it.
void CVstEffect::getParameterLabel(int32, char* text) { text[0] = 0; }
void CVstEffect::getParameterDisplay(int32, char* text) { text[0] = 0; }
void CVstEffect::getParameterName(int32, char* text) { text[0] = 0; }
bool CVstEffect::canParameterBeAutomated(int32) { return true; }
bool CVstEffect::getParameterProperties(int32, VstParameterProperties*) { return false; }
bool CVstEffect::string2parameter(int32, char*) { return false; }
void CVstEffect::setProgramName(char*) {}
void CVstEffect::getProgramName(char* name) { name[0] = 0; }
bool CVstEffect::getProgramNameIndexed(int32, int32, char*) { return false; }
// A size of 0 tells the host there is no data; its pointer is left as it was.
int32 CVstEffect::getChunk(void**, bool) { return 0; }
int32 CVstEffect::setChunk(void*, int32, bool) { return 0; }
bool CVstEffect::getInputProperties(int32, VstPinProperties*) { return false; }
bool CVstEffect::getOutputProperties(int32, VstPinProperties*) { return false; }

int32 CVstEffect::getPlugCategory() {
  return (mEffect.flags & kFlagIsSynth) ? kCategorySynth : kCategoryUnknown;
}

bool CVstEffect::setBypass(bool) { return false; }
bool CVstEffect::getEffectName(char*) { return false; }
bool CVstEffect::getVendorString(char*) { return false; }
bool CVstEffect::getProductString(char*) { return false; }
intptr CVstEffect::vendorSpecific(int32, intptr, void*, float) { return 0; }
// 0 is the answer for not known, which differs from a firm no of -1.
int32 CVstEffect::canDo(const char*) { return 0; }
bool CVstEffect::setSpeakerArrangement(void*, void*) { return false; }

// Arguments are narrowed or cast here, so the methods get typed values. Bool results become 1 or
// 0, while counts, sizes and codes are returned as they are. Where a null pointer is screened out,
// the answer is 0 and the method is not called.
intptr CVstEffect::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
      // The range is checked on the full-width value before the cast; a large 64-bit number could
      // otherwise be cut down to a valid program. With 16 programs, 0 to 15 pass and the rest is
      // ignored.
      if (value >= 0 && value < mEffect.numPrograms) setProgram(static_cast<int32>(value));
      return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName: if (text) setProgramName(text); return 0;
    case effGetProgramName: if (text) getProgramName(text); return 0;
    case effGetParamLabel: if (text) getParameterLabel(index, text); return 0;
    case effGetParamDisplay: if (text) getParameterDisplay(index, text); return 0;
    case effGetParamName: if (text) getParameterName(index, text); return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<int32>(value)); return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      if (mEditor && ptr) return mEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
      // Without an editor the host's pointer is cleared, so it cannot take an old value for a
      // rectangle.
      if (ptr) *static_cast<ERect**>(ptr) = nullptr;
      return 0;
    case effEditOpen: return mEditor ? (mEditor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
      if (mEditor) mEditor->close();
      return 0;
    case effEditIdle:
      if (mEditor) mEditor->idle();
      return 0;
    case effIdentify: return kIdentifyAnswer;
    // index != 0 becomes the bool argument, in setChunk's case too, so saving and restoring agree
    // on what the data covers.
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return setChunk(ptr, static_cast<int32>(value), index != 0);
    case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetParameterProperties:
      return ptr ? (getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0)
                 : 0;
    case effString2Parameter: return text ? (string2parameter(index, text) ? 1 : 0) : 0;
    case effGetProgramNameIndexed:
      // The arguments change places: value goes first and index second.
      return text ? (getProgramNameIndexed(static_cast<int32>(value), index, text) ? 1 : 0) : 0;
    case effGetInputProperties:
      return ptr ? (getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetOutputProperties:
      return ptr ? (getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0) : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetSpeakerArrangement:
      // value holds a pointer here; intptr is wide enough to carry one.
      return setSpeakerArrangement(reinterpret_cast<void*>(value), ptr) ? 1 : 0;
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: return text ? (getEffectName(text) ? 1 : 0) : 0;
    case effGetVendorString: return text ? (getVendorString(text) ? 1 : 0) : 0;
    case effGetProductString: return text ? (getProductString(text) ? 1 : 0) : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    // Passed on unconverted, so that -1 reaches the host as a no.
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getTailSize();
    case effGetVstVersion: return getVstVersion();
    case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
    case effEndSetProgram: return endSetProgram() ? 1 : 0;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    // Opcodes that are declared but have no case, such as effEditKeyDown and
    // effShellGetNextPlugin, end here as well and get the answer for not supported.
    default: return 0;
  }
}

}  // namespace vst
