// Compiled into every fixture library, so that each has its own instance list and name.
#include "tests/plugins/fixture_base.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace fixtures {
namespace {

// Guards instances() for both changes and lookups. As function-local statics, the mutex and the
// list are built on first use, whatever the order of static initialisation.
std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<vst::AEffect*>& instances() {
  static std::vector<vst::AEffect*> list;
  return list;
}

// The event pointers follow the header; reading them through the declared two-element array
// would index past it.
vst::VstEvent* eventAt(const vst::VstEvents* events, int index) {
  const char* base = reinterpret_cast<const char*>(events) + offsetof(vst::VstEvents, events);
  vst::VstEvent* event = nullptr;
  std::memcpy(&event, base + sizeof(vst::VstEvent*) * static_cast<std::size_t>(index),
              sizeof(event));
  return event;
}

void copyText(char* out, const char* text) { std::strcpy(out, text); }

}  // namespace

void journal(const char* library, const char* format, ...) {
  const char* path = std::getenv(kJournalVariable);
  if (!path || !*path) return;
  // Longer text is cut to 1023 characters by vsnprintf.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // The file is opened in append mode and closed again for each line, so earlier lines survive if
  // the process dies later. If it cannot be opened, the line is dropped.
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fprintf(file, "%s %s\n", library, line);
    std::fclose(file);
  }
}

void registerInstance(vst::AEffect* effect) {
  std::lock_guard<std::mutex> guard(instanceMutex());
  instances().push_back(effect);
}

void unregisterInstance(vst::AEffect* effect) {
  std::lock_guard<std::mutex> guard(instanceMutex());
  auto& list = instances();
  // The remaining instances keep their creation order but move down: with A, B, C registered,
  // removing A makes B index 0.
  list.erase(std::remove(list.begin(), list.end(), effect), list.end());
}

// ---------------------------------------------------------------- CFixture

CFixture::CFixture(vst::HostCallback host, vst::int32 uniqueId, int numPrograms, int numParams,
                   int inputs, int outputs)
    : CVstEffect(host, numPrograms, numParams),
      mParams(new std::atomic<float>[static_cast<std::size_t>(std::max(numParams, 1))]),
      mEvents(new vst::VstMidiEvent[kRecordedEvents]) {
  // Gives each atomic a definite value; the array has at least one element even for a fixture
  // without parameters.
  for (int i = 0; i < std::max(numParams, 1); ++i) mParams[i].store(0.0f);
  std::memset(mEvents.get(), 0, sizeof(vst::VstMidiEvent) * kRecordedEvents);
  setUniqueID(uniqueId);
  setNumInputs(inputs);
  setNumOutputs(outputs);
  canProcessReplacing(true);
  registerInstance(&mEffect);
}

CFixture::~CFixture() { unregisterInstance(&mEffect); }

vst::intptr CFixture::dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value,
                                 void* ptr, float opt) {
  using namespace vst;
  // These lines are written before the base class acts, so they precede whatever the handlers
  // journal themselves. effSetChunk is the exception: its line needs the result and follows the
  // call below.
  switch (opcode) {
    case effOpen: journal(libraryName(), "open"); break;
    case effClose: journal(libraryName(), "close"); break;
    case effMainsChanged: journal(libraryName(), value ? "resume" : "suspend"); break;
    case effSetSampleRate: journal(libraryName(), "rate %g", static_cast<double>(opt)); break;
    case effSetBlockSize: journal(libraryName(), "block %d", static_cast<int>(value)); break;
    case effSetProgram: journal(libraryName(), "program %d", static_cast<int>(value)); break;
    case effGetChunk: journal(libraryName(), "getChunk %s", index ? "preset" : "bank"); break;
    case effEditOpen: journal(libraryName(), "editOpen"); break;
    case effEditClose: journal(libraryName(), "editClose"); break;
    case effEditIdle: mEditIdleCalls.fetch_add(1, std::memory_order_release); break;
    // Test commands end here and do not reach the base dispatcher.
    case effVendorSpecific: return command(index, value, ptr, opt);
    default: break;
  }
  intptr result = CVstEffect::dispatcher(opcode, index, value, ptr, opt);
  if (opcode == effSetChunk)
    journal(libraryName(), "setChunk %s %d -> %d", index ? "preset" : "bank", static_cast<int>(value),
            static_cast<int>(result));
  return result;
}

vst::intptr CFixture::command(vst::int32 command, vst::intptr value, void* ptr, float opt) {
  using namespace vst;
  switch (command) {
    case kCmdAutomate: {
      if (value < 0 || value >= mEffect.numParams) return 0;
      auto index = static_cast<int32>(value);
      beginEdit(index);
      // The value is stored before the host is told, so a host that reads the parameter back
      // during the callback gets the new one. setParameter is virtual, so a fixture's own override
      // applies here too.
      setParameter(index, opt);
      setParameterAutomated(index, opt);
      endEdit(index);
      return 1;
    }
    case kCmdSizeWindow: return callHost(audioMasterSizeWindow, static_cast<int32>(value),
                                         static_cast<intptr>(opt));
    case kCmdSetLatency:
      // Set before the host is notified, so that it can read the new delay from within the
      // callback.
      setInitialDelay(static_cast<int32>(value));
      return callHost(audioMasterIOChanged);
    case kCmdEventCalls: return mEventCalls.load(std::memory_order_acquire);
    case kCmdLastEventCount: return mLastEventCount.load(std::memory_order_acquire);
    case kCmdEventAt: {
      int kept = mKeptEvents.load(std::memory_order_acquire);
      // Valid indices run from 0 to kept - 1, which can be fewer than the count kCmdLastEventCount
      // answers.
      if (!ptr || value < 0 || value >= kept) return 0;
      std::memcpy(ptr, &mEvents[value], sizeof(VstMidiEvent));
      return 1;
    }
    case kCmdProcessCalls: return mProcessCalls.load(std::memory_order_acquire);
    case kCmdLargestBlock: return mLargestBlock.load(std::memory_order_acquire);
    case kCmdDoubleCalls: return mDoubleCalls.load(std::memory_order_acquire);
    case kCmdEditIdleCalls: return mEditIdleCalls.load(std::memory_order_acquire);
    default: return 0;
  }
}

void CFixture::processReplacing(float** inputs, float** outputs, vst::int32 frames) {
  // A separate load and store suffice for the maximum as long as one audio thread is the only
  // writer. The release increment below publishes it to a reader that first acquires
  // mProcessCalls.
  if (frames > mLargestBlock.load(std::memory_order_relaxed))
    mLargestBlock.store(frames, std::memory_order_relaxed);
  if (frames > 0) render(inputs, outputs, frames);
  // Counted after rendering, so a test that sees N calls knows that N blocks are finished. Empty
  // blocks are counted without being rendered.
  mProcessCalls.fetch_add(1, std::memory_order_release);
}

void CFixture::processDoubleReplacing(double** inputs, double** outputs, vst::int32 frames) {
  if (frames > 0) renderDouble(inputs, outputs, frames);
  mDoubleCalls.fetch_add(1, std::memory_order_release);
}

vst::int32 CFixture::processEvents(vst::VstEvents* events) {
  // A null list counts as zero events. With 20000 events, 16384 are kept while the reported count
  // stays 20000.
  int count = events ? std::max(events->numEvents, 0) : 0;
  int kept = std::min(count, kRecordedEvents);
  for (int i = 0; i < kept; ++i) {
    vst::VstEvent* event = eventAt(events, i);
    if (event)
      std::memcpy(&mEvents[i], event, sizeof(vst::VstMidiEvent));
    else
      std::memset(&mEvents[i], 0, sizeof(vst::VstMidiEvent));
  }
  // The counters follow the copies, and their release stores pair with the acquiring reads in
  // command and takePendingEvents. Storing the pending count replaces it rather than adding to it,
  // so events not yet taken are superseded by this call's.
  mKeptEvents.store(kept, std::memory_order_release);
  mPendingEvents.store(kept, std::memory_order_release);
  mLastEventCount.store(count, std::memory_order_release);
  mEventCalls.fetch_add(1, std::memory_order_release);
  return 1;
}

// Hands out a pointer to the fixture's own buffer, whose contents last until the next
// processEvents call. The exchange resets the count, so each batch is delivered once and a second
// call returns 0.
int CFixture::takePendingEvents(const vst::VstMidiEvent** events) {
  *events = mEvents.get();
  return mPendingEvents.exchange(0, std::memory_order_acquire);
}

void CFixture::setParameter(vst::int32 index, float value) {
  // An index out of range is ignored here and reads as 0 in getParameter.
  if (validParam(index)) mParams[index].store(value, std::memory_order_relaxed);
}

float CFixture::getParameter(vst::int32 index) {
  return validParam(index) ? param(index) : 0.0f;
}

void CFixture::getParameterName(vst::int32 index, char* text) {
  std::snprintf(text, vst::kMaxParamText, "Param %d", static_cast<int>(index));
}

void CFixture::getParameterDisplay(vst::int32 index, char* text) {
  // Reads through the virtual getParameter, so an override's value is what gets shown; 0.5 becomes
  // "0.500".
  std::snprintf(text, vst::kMaxParamText, "%.3f", static_cast<double>(getParameter(index)));
}

void CFixture::getProgramName(char* name) { copyText(name, "Default"); }

// The category is ignored; only the program index is checked.
bool CFixture::getProgramNameIndexed(vst::int32, vst::int32 index, char* text) {
  if (index < 0 || index >= mEffect.numPrograms) return false;
  copyText(text, "Default");
  return true;
}

bool CFixture::getEffectName(char* name) {
  std::snprintf(name, vst::kMaxEffectName, "%s", libraryName());
  return true;
}

bool CFixture::getVendorString(char* text) {
  copyText(text, kVendor);
  return true;
}

bool CFixture::getProductString(char* text) {
  std::snprintf(text, vst::kMaxVendorText, "%s", libraryName());
  return true;
}

}  // namespace fixtures

extern "C"
#if !defined(_WIN32)
    __attribute__((visibility("default")))
#endif
    vst::AEffect* LumoFixtureEffect(int index) {
  // The lock covers the lookup alone. The caller gets a bare pointer and must make sure the
  // instance is not destroyed while using it.
  std::lock_guard<std::mutex> guard(fixtures::instanceMutex());
  auto& list = fixtures::instances();
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)];
}
