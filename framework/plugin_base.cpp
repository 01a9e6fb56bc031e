/*
 * Gives a plug-in object its default behaviour: parameter and program access, the MIDI queue and
 * the frame around each audio block. process claims the block, takes the MIDI due in it, hands
 * that to the handlers and then runs processAudio. setSuspended excludes blocks through the flags
 * mSuspending and mProcessing, and a block that meets a suspend passes its input through instead
 * of waiting. Parameters and programs are reached through attached containers, and most accessors
 * answer a neutral value when none is attached.
 */
#include "framework/plugin_base.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "framework/midi_sort.h"
#include "framework/param.h"
#include "framework/pass_through.h"
#include "framework/program.h"

CPluginBase::CPluginBase() = default;
CPluginBase::~CPluginBase() = default;

// ---- latency, sample rate, configuration

void CPluginBase::setLatency(int samples) {
  // The flag is raised even for an unchanged number and stays up until takeLatencyChanged reads
  // it, so several calls in between are reported once.
  mLatency = samples;
  mLatencyChanged = true;
}
int CPluginBase::getLatency() {
  return mLatency;
}
void CPluginBase::setSampleRate(double rate) {
  mSampleRate.store(rate, std::memory_order_relaxed);
}
double CPluginBase::getSampleRate() {
  return mSampleRate.load(std::memory_order_relaxed);
}
PluginConfig CPluginBase::getConfig() {
  return mConfig;
}
void CPluginBase::setBlockSize(int) {}

int CPluginBase::getTailSize() {
  return 0;
}

void CPluginBase::onHostTurn() {}

bool CPluginBase::takeLatencyChanged() {
  bool changed = mLatencyChanged;
  mLatencyChanged = false;
  return changed;
}

void CPluginBase::getWindowSizeHint(int* width, int* height) {
  if (width) *width = -1;
  if (height) *height = -1;
}

// ---- parameters

int CPluginBase::getNumParams() {
  return mParamCount;
}
// Counts logical identifiers, internal values included, whereas getNumParams counts the parameter
// array.
int CPluginBase::getParamCount() {
  return mParams ? mParams->getNumIds() : 0;
}

void CPluginBase::storeParameter(int index, float value, int mode,
                                 bool storeInProgram) LUMO_REALTIME {
  // While setProgram applies a program, a store arriving here is dropped whole, for the parameter
  // and for the program.
  if (mParameterLock.load(std::memory_order_acquire)) return;
  if (mParams && index >= 0 && index < mParamCount) {
    if (CParamBase* p = mParams->getParam(index)) p->setValue(value, mode);
  }
  // No upper bound here: an index above the parameter array is an internal value, which has no
  // CParamBase but still goes to the program bank.
  if (storeInProgram && mPrograms && index >= 0) mPrograms->storeValue(index, value);
}

void CPluginBase::setParameterValue(int index, float value, int mode, bool storeInProgram) {
  storeParameter(index, value, mode, storeInProgram);
}

void CPluginBase::setParameter(int index, float value, int mode, bool storeInProgram) {
  storeParameter(index, value, mode, storeInProgram);
}

float CPluginBase::storedHostValue(int index) const LUMO_REALTIME {
  if (!mParams || index < 0 || index >= mParamCount) return 0.0f;
  const CParamBase* p = static_cast<const CParamContainer*>(mParams)->getParam(index);
  return p ? p->getHostValue() : 0.0f;
}

// An index without a parameter answers 0, which a caller can't tell from a real value of 0.
float CPluginBase::getParameter(int index, bool plain) {
  if (!mParams || index < 0 || index >= mParamCount) return 0.0f;
  const CParamBase* p = mParams->getParam(index);
  if (!p) return 0.0f;
  return plain ? p->getPlainValue() : p->getHostValue();
}

void CPluginBase::showParameter(int index, float value) {
  // The pointer is read once, so the test and the call use the same object even if another thread
  // changes mNotice in between.
  if (CParameterNotice* notice = mNotice.load(std::memory_order_acquire))
    notice->parameterChanged(index, value);
}

namespace {
const CParamBase* paramAt(CParamContainer* params, int count, int index) {
  return params && index >= 0 && index < count ? params->getParam(index) : nullptr;
}
}  // namespace

// Null means no such parameter; a parameter without a name answers an empty string.
const char* CPluginBase::getParameterName(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getName() : nullptr;
}
float CPluginBase::getParameterMinimum(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getMinimum() : 0.0f;
}
float CPluginBase::getParameterMaximum(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getMaximum() : 0.0f;
}
float CPluginBase::getParameterDefault(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getDefault() : 0.0f;
}
int CPluginBase::getParameterIntegerProperty(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getIntegerProperty() : 0;
}
const char* CPluginBase::getParameterLabel(int index) {
  const CParamBase* p = paramAt(mParams, mParamCount, index);
  return p ? p->getLabel() : nullptr;
}

void CPluginBase::getParameterDisplayText(int index, char* text, std::size_t size) {
  if (!text || size == 0) return;
  std::snprintf(text, size, "%.2f", static_cast<double>(getParameter(index, true)));
}

void CPluginBase::getParameterLabelText(int index, char* text, std::size_t size) {
  if (!text || size == 0) return;
  const char* label = getParameterLabel(index);
  std::snprintf(text, size, "%s", label ? label : "");
}

bool CPluginBase::isParameterSwitch(int) {
  return false;
}

// Bit 0 is enabled, bit 1 automatable: flags 2 disables the parameter but leaves it automatable.
// Until allocateParameterFlags has run, nothing is stored and getParameterFlags answers 3.
void CPluginBase::setParameterFlags(int index, int flags) {
  if (index < 0 || index >= mParamCount) return;
  if (mEnabled) mEnabled[index] = static_cast<unsigned char>(flags & 1);
  if (mAutomatable) mAutomatable[index] = static_cast<unsigned char>((flags >> 1) & 1);
}

int CPluginBase::getParameterFlags(int index) {
  return (isParameterEnabled(index) ? 1 : 0) | (isParameterAutomatable(index) ? 2 : 0);
}

bool CPluginBase::isParameterEnabled(int index) {
  if (!mEnabled || index < 0 || index >= mParamCount) return true;
  return mEnabled[index] != 0;
}

bool CPluginBase::isParameterAutomatable(int index) LUMO_REALTIME {
  if (!mAutomatable || index < 0 || index >= mParamCount) return true;
  return mAutomatable[index] != 0;
}

// Only plain pointers are kept, the index table's included, so the container must outlive their
// use. The count is copied here, so the container must already be built.
void CPluginBase::attachParameters(CParamContainer* params) {
  mParams = params;
  mParamCount = params ? params->getNumParams() : 0;
  mIndexTable = params ? params->getIndexTable() : nullptr;
}

void CPluginBase::attachPrograms(CProgramBank* programs) {
  mPrograms = programs;
  mProgramCount = programs ? programs->getNumPrograms() : 0;
}

void CPluginBase::allocateParameterFlags() {
  const std::size_t n = mParamCount > 0 ? static_cast<std::size_t>(mParamCount) : 0;
  // One block holds both arrays: for 3 parameters, bytes 0 to 2 are the enabled flags, 3 to 5 the
  // automatable ones, and the last is spare. Every flag starts at 1. The size comes from
  // mParamCount, so this has to follow attachParameters.
  std::unique_ptr<unsigned char[]> store(new unsigned char[2 * n + 1]);
  std::memset(store.get(), 1, 2 * n + 1);
  mFlagStore = std::move(store);
  mEnabled = mFlagStore.get();
  mAutomatable = mFlagStore.get() + n;
}

bool CPluginBase::getAllParameterValues(std::int32_t* buffer) {
  if (!buffer) return true;
  // buffer[0] is the record's length in words, itself included, and buffer[1] selects parameters
  // (2) or identifiers (3). For 3 parameters the record starts {4, 2} and comes back with the
  // values in words 1 to 3, the first one overwriting the selector.
  const std::int32_t c = buffer[0];
  if (c < 2) return true;
  const std::int32_t kind = buffer[1];
  int expected;
  if (kind == 2)
    expected = getNumParams();
  else if (kind == 3)
    expected = getParamCount();
  else
    return false;
  // The length must match exactly; otherwise the buffer is left untouched.
  if (c != expected + 1) return false;
  for (int i = 0; i < c - 1; ++i) {
    float v = getParameter(i, false);
    // The float's bits are stored in the integer word, not a converted number.
    std::memcpy(&buffer[i + 1], &v, sizeof(v));
  }
  return true;
}

// ---- instance messages

bool CPluginBase::routePut(void*) {
  return false;
}
bool CPluginBase::routeGet(void*) {
  return false;
}
bool CPluginBase::answerGet(void*) {
  return false;
}
bool CPluginBase::acceptPut(void*) {
  return false;
}

// ---- programs and chunks

int CPluginBase::getNumPrograms() {
  return mProgramCount;
}

void CPluginBase::setProgram(int index) {
  if (!mPrograms) return;
  // Makes storeParameter ignore incoming values until the program is applied, so they can't mix
  // with the program's own.
  mParameterLock.store(true, std::memory_order_release);
  mPrograms->apply(index);
  mParameterLock.store(false, std::memory_order_release);
}

void CPluginBase::setProgramName(const char* name) {
  if (mPrograms && name) mPrograms->setProgramName(name);
}

void CPluginBase::getProgramName(char* name) {
  if (mPrograms && name) mPrograms->getProgramName(name);
}

bool CPluginBase::getProgramNameIndexed(int category, int index, char* name) {
  return mPrograms && name && mPrograms->getProgramNameIndexed(category, index, name);
}

int CPluginBase::getChunk(void**, bool) {
  return 0;
}
int CPluginBase::setChunk(const void*, int, bool) {
  return 0;
}

// ---- identity

bool CPluginBase::getVendorString(char* text) {
  if (!text) return false;
  // The text and its terminator take eight bytes, which the caller's buffer must hold.
  std::strcpy(text, "Korvane");
  return true;
}

void CPluginBase::setChannelCounts(int inputs, int outputs) {
  // Counts are kept in eight bits, so they must lie within 0 to 255.
  mConfig.numInputs = static_cast<std::uint8_t>(inputs);
  mConfig.numOutputs = static_cast<std::uint8_t>(outputs);
}

void CPluginBase::setBypass(bool onOff) {
  mBypass = onOff;
}

// ---- processing and the hand-off

void CPluginBase::setSuspended(bool suspended) {
  // One caller at a time: otherwise the first to finish would clear mSuspending while another
  // still relies on it.
  std::lock_guard<std::mutex> callers(mSuspendCallers);
  // Raise the own flag, then read the other: enterProcessing does the same in mirror image. With
  // sequentially consistent order at least one side sees the other, so onSuspendChanged never
  // overlaps a block. Calling this from inside a block would wait forever, as mProcessing can't
  // drop.
  mSuspending.store(true, std::memory_order_seq_cst);
  while (mProcessing.load(std::memory_order_seq_cst)) std::this_thread::yield();
  // No block is being processed now. The hook must not call setSuspended again, since the mutex is
  // already held by this thread.
  onSuspendChanged(suspended);
  mStateChanged.store(true, std::memory_order_relaxed);
  // Release: what onSuspendChanged wrote is visible to the block that runs next.
  mSuspending.store(false, std::memory_order_release);
}

bool CPluginBase::enterProcessing() {
  // The claim is announced before mSuspending is read; the other order would let a block and a
  // suspend both go ahead. After a true answer the caller has to clear mProcessing itself.
  mProcessing.store(true, std::memory_order_seq_cst);
  if (!mSuspending.load(std::memory_order_seq_cst)) return true;
  // A suspend or resume is under way: step aside at once, the block passes through.
  mProcessing.store(false, std::memory_order_release);
  return false;
}

void CPluginBase::process(void** inputs, void** outputs, int numIn, int numOut, int frames,
                          int format, int reserved) {
  if (frames < 0) frames = 0;
  if (!enterProcessing()) {
    // The host's MIDI stays queued for the next block that is processed.
    framework::passThroughBlock(inputs, outputs, numIn, numOut, frames, format);
    return;
  }
  mStateChanged.store(false, std::memory_order_relaxed);
  // Nothing queued and nothing carried over from an earlier block: no MIDI for this one.
  if (mConfig.receivesMidi && (mCarriedCount != 0 || !mIncoming.empty())) {
    const MidiEventRecord* records = nullptr;
    int count = 0;
    takeMidiEvents(&records, &count, frames);
    // The handlers run before any audio of the block, so an event's place within it is known only
    // from its deltaFrames.
    if (mMidiBlockMode) {
      if (count > 0) handleMidiBlock(records, count);
    } else {
      for (int i = 0; i < count; ++i) handleMidiEvent(records[i]);
    }
  }
  processAudio(inputs, outputs, numIn, numOut, frames, format, reserved);
  // Comes last, with release order, so that a waiting setSuspended sees everything the block
  // wrote.
  mProcessing.store(false, std::memory_order_release);
}

// ---- MIDI queue

void CPluginBase::queueMidiEvents(const MidiEventRecord* records, int count) {
  // Without a receiver nothing would ever take the records, so they aren't queued.
  if (!mConfig.receivesMidi) return;
  // Records beyond the queue's free room are dropped, as the number taken isn't passed on.
  mIncoming.push(records, count);
}

void CPluginBase::takeMidiEvents(const MidiEventRecord** records, int* count, int frames) {
  // Set first, so that every early return leaves an empty list.
  if (records) *records = nullptr;
  if (count) *count = 0;
  if (!mConfig.receivesMidi) return;
  if (frames < 0) frames = 0;

  int takenCount = 0;
  const MidiEventRecord* taken = mIncoming.take(&takenCount);
  int delivered = 0;
  if (mMidiRawMode) {
    // Handed over as queued: the taken half stays untouched until the next take.
    if (records) *records = taken;
    // In raw mode the times stay as queued: nothing is sorted, clamped or carried over to a later
    // block.
    if (count) *count = takenCount;
    return;
  } else {
    const MidiEventRecord* carried = mCarried[mCarriedSelector];
    // Carried events are read from one array and written to the other, since a single one would be
    // overwritten while still being read.
    MidiEventRecord* nextCarried = mCarried[1 - mCarriedSelector];
    int nextCount = 0;
    auto route = [&](const MidiEventRecord& e) {
      // Events due in this block are delivered; later ones wait with their time shortened by the
      // block. With 512 frames, an event at 700 is carried as 188 and delivered at frame 188 of
      // the next block if that is long enough. Both lists stop at kMidiQueueSize, and events
      // beyond it are dropped.
      if (e.deltaFrames < frames) {
        if (delivered < kMidiQueueSize) mDelivered[delivered++] = e;
      } else if (nextCount < kMidiQueueSize) {
        MidiEventRecord later = e;
        later.deltaFrames = e.deltaFrames - frames;
        nextCarried[nextCount++] = later;
      }
    };
    // Carried events arrived earlier, so they go first; the stable sort then keeps them ahead of
    // new ones at the same frame.
    for (int i = 0; i < mCarriedCount; ++i) route(carried[i]);
    for (int i = 0; i < takenCount; ++i) route(taken[i]);
    // Swapped only after both loops have finished reading the old array.
    mCarriedSelector = 1 - mCarriedSelector;
    mCarriedCount = nextCount;
    // Late events move to the block's first frame. Clamping before the sort keeps their arrival
    // order: -1 followed by -5 become two events at 0 in that same order.
    for (int i = 0; i < delivered; ++i)
      if (mDelivered[i].deltaFrames < 0) mDelivered[i].deltaFrames = 0;
    framework::sortByDelta(mDelivered, delivered, mSortScratch);
  }
  mDeliveredCount = delivered;
  // This points into the object's own array, so the list is valid only until the next call.
  if (records) *records = mDelivered;
  if (count) *count = delivered;
}

void CPluginBase::handleMidiEvent(const MidiEventRecord&) {}
void CPluginBase::handleMidiBlock(const MidiEventRecord*, int) {}
// process reads this for each block: on, handleMidiBlock gets the whole list in one call; off,
// handleMidiEvent gets the records one by one.
void CPluginBase::setMidiBlockMode(bool on) {
  mMidiBlockMode = on;
}
// While this is on, the handlers must themselves cope with unsorted times and with times beyond
// the block.
void CPluginBase::setMidiRawMode(bool on) {
  mMidiRawMode = on;
}
