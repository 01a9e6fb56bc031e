/*
 * Acts as a small VST 2.x host: it loads a plug-in library, calls its entry point and drives the
 * returned effect through its dispatcher and processing functions. Calls from the plug-in arrive
 * at hostCallback, which finds the CPlugin they belong to, counts them in its HostRecord and
 * answers from its HostSettings. The usual order is load, start, processing, stop and close; the
 * destructor closes the effect before it unloads the library. Two thread-local variables link the
 * directions: which object is being loaded, and whether this thread is inside a processing call.
 */
#include "tools/hostkit/hostkit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/library.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
// Set only when the compiler runs with its real-time sanitizer; otherwise HostScope is an empty
// object.
#define HOSTKIT_RTSAN 1
#endif
#endif

namespace hostkit {
namespace {

// processEvents builds the event list as an array of pointer-sized words, which is right only
// while this layout holds.
static_assert(offsetof(vst::VstEvents, events) == 2 * sizeof(vst::intptr),
              "VstEvents is two pointer-sized words, then the pointers");

// The kit object whose entry point is running on this thread: calls made before the effect is
// handed back find their host here.
thread_local CPlugin* tLoading = nullptr;
// Non-zero while this thread is inside one of the kit's processing calls.
thread_local int tProcessDepth = 0;

// Counts rather than sets a flag, so scopes can nest, and the destructor covers each early return.
// The count is per thread.
struct ProcessScope {
  ProcessScope() { ++tProcessDepth; }
  ~ProcessScope() { --tProcessDepth; }
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;
};

// The host is not what is under test: its bookkeeping (a mutex and growing vectors) must not be
// charged to a plug-in that calls it from a real-time context.
class HostScope {
 public:
  HostScope() {}  // user-provided: the scope is used for its lifetime alone
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
#ifdef HOSTKIT_RTSAN
  // Sanitizer checks on this thread stay off from construction until the scope is destroyed.
  __rtsan::ScopedDisabler mDisabler;
#endif
};

// Writes a host text into a plug-in's buffer of the size the interface promises.
void writeText(void* ptr, const char* text) {
  if (!ptr) return;
  char* out = static_cast<char*>(ptr);
  // Longer texts are cut so that the closing zero still fits in kMaxVendorText bytes.
  std::size_t n = std::min<std::size_t>(std::strlen(text), vst::kMaxVendorText - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Matches the whole text, case included. Three abilities hold for any settings; time info and
// window sizing depend on them, so a test can play a host that lacks either.
bool hostCanDo(const char* text, const HostSettings& settings) {
  if (!text) return false;
  static const char* const kAlways[] = {"sendVstEvents", "sendVstMidiEvent", "supplyIdle"};
  for (const char* t : kAlways)
    if (std::strcmp(text, t) == 0) return true;
  if (settings.transport.givesTime && std::strcmp(text, "sendVstTimeInfo") == 0) return true;
  return settings.canSizeWindow && std::strcmp(text, "sizeWindow") == 0;
}

// The transport at sample position `position`: every field, valid or not, and the flags of
// the ones the host keeps (a host fills what it has whatever was asked).
void fillTime(vst::VstTimeInfo* time, const HostSettings& settings, double position) {
  const HostTransport& t = settings.transport;
  *time = vst::VstTimeInfo{};
  time->samplePos = position;
  time->sampleRate = settings.sampleRate;
  time->tempo = t.tempo;
  // Quarter notes since the start: with startPpq 0, a rate of 48000 and tempo 120, position 48000
  // is one second, so 1 * 120 / 60 = 2.
  time->ppqPos = t.startPpq + position / settings.sampleRate * t.tempo / 60.0;
  // Bar length in quarter notes: 6/8 gives 4 * 6 / 8 = 3. The 4.0 keeps the division out of
  // integers.
  const double barLength = 4.0 * t.timeSigNumerator / t.timeSigDenominator;
  // Rounds down to the start of the current bar: at 7.5 with bars of 3, floor(2.5) is 2 and the
  // bar began at 6. A bar length of zero gives 0 instead of a division by zero.
  time->barStartPos = barLength > 0 ? barLength * std::floor(time->ppqPos / barLength) : 0.0;
  time->timeSigNumerator = t.timeSigNumerator;
  time->timeSigDenominator = t.timeSigDenominator;
  time->flags = vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstBarsValid |
                vst::kVstTimeSigValid | (t.playing ? vst::kVstTransportPlaying : 0);
}

}  // namespace

// ---------------------------------------------------------------- HostRecord

HostRecord::HostRecord() : mAutomation(new AutomationSlot[kAutomationCapacity]) {}

// Takes neither a lock nor memory, so an audio thread can call it. The atomic increment gives each
// caller a slot of its own, even when several threads report at once.
void HostRecord::recordAutomation(int index, float value) {
  const int slot = mAutomationCount.fetch_add(1, std::memory_order_acq_rel);
  // Once the slots run out, further changes are still counted but their values are dropped.
  if (slot < 0 || slot >= kAutomationCapacity) return;
  AutomationSlot& a = mAutomation[slot];
  a.index.store(index, std::memory_order_relaxed);
  a.value.store(value, std::memory_order_relaxed);
  // Published last: the release pairs with the acquire in automationSnapshot, so a reader that
  // sees ready also sees the index and value.
  a.ready.store(true, std::memory_order_release);
}

// Entries come in the order their slots were claimed. Slots not yet ready are left out, so the
// result can be shorter than the count.
std::vector<HostRecord::Automation> HostRecord::automationSnapshot() {
  const int count = std::min(automationCount(), kAutomationCapacity);
  std::vector<Automation> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const AutomationSlot& a = mAutomation[i];
    if (!a.ready.load(std::memory_order_acquire)) continue;  // still being written
    out.push_back(
        {a.index.load(std::memory_order_relaxed), a.value.load(std::memory_order_relaxed)});
  }
  return out;
}

int HostRecord::callCount(int opcode) const {
  // Unknown opcodes share the last counter, the same rule callback uses when it counts them.
  if (opcode < 0 || opcode >= kCountedOpcodes) opcode = kCountedOpcodes - 1;
  return calls[opcode].load(std::memory_order_relaxed);
}

void HostRecord::clear() {
  {
    // Guards the three vectors only; the automation slots are handled through atomics and
    // recordAutomation never takes this mutex.
    std::lock_guard<std::mutex> guard(mutex);
    const int used =
        std::min(mAutomationCount.exchange(0, std::memory_order_acq_rel), kAutomationCapacity);
    // Without this a reused slot would look ready as soon as it was claimed, and a snapshot could
    // return its old value. Only slots used since the last clear need it.
    for (int i = 0; i < used; ++i) mAutomation[i].ready.store(false, std::memory_order_relaxed);
    beginEdit.clear();
    endEdit.clear();
    sizeWindow.clear();
  }
  ioChanged = 0;
  callsDuringEntry = 0;
  callsWithNullEffect = 0;
  wantMidi = 0;
  timeFlagsAsked = 0;
  timeAskedWhileProcessing = 0;
  for (auto& c : calls) c.store(0, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- loading

std::string libraryPath(const std::string& baseName) {
  return binDir() + baseName + platform::libraryExtension();
}

// Returns null on failure, with the reason in error if the caller passed one. The half-built
// object then unloads the library by itself, and since mEffect is still null no close is sent. The
// effect comes back not yet opened; start does that.
std::unique_ptr<CPlugin> load(const std::string& path, std::string* error,
                              const HostSettings& settings) {
  std::string scratch;
  // Lets the code below write a reason without checking for a null error each time.
  std::string& why = error ? *error : scratch;
  why.clear();

  std::unique_ptr<CPlugin> plugin(new CPlugin());
  plugin->mPath = path;
  plugin->mSettings = settings;

  std::string reason;
  plugin->mLibrary = platform::loadLibrary(path.c_str(), &reason);
  if (!plugin->mLibrary) {
    why = "cannot load " + path + ": " + reason;
    return nullptr;
  }
  void* symbol = platform::findSymbol(plugin->mLibrary, "VSTPluginMain");
  // Older VST 2 plug-ins export their entry point under this name.
  if (!symbol) symbol = platform::findSymbol(plugin->mLibrary, "main");
  if (!symbol) {
    why = path + " exports no VST 2.x entry point";
    return nullptr;
  }
  auto entry = reinterpret_cast<vst::EntryProc>(symbol);

  // Saved and restored rather than cleared, so an entry point that loads another plug-in through
  // the kit gets its own object back afterwards.
  CPlugin* outer = tLoading;
  tLoading = plugin.get();
  vst::AEffect* effect = entry(&CPlugin::hostCallback);
  tLoading = outer;

  if (!effect) {
    why = "the entry point of " + path + " returned no effect";
    return nullptr;
  }
  // Checked before anything is written into the record, so memory that is not an effect is left
  // unchanged.
  if (effect->magic != vst::kEffectMagic) {
    why = path + " is not a VST 2.x effect (bad magic)";
    return nullptr;
  }
  // The two pointers name each other from here on; callback needs both to match a later call to
  // this object.
  effect->user = plugin.get();
  plugin->mEffect = effect;
  plugin->mOpen = true;
  // Room made now spares processEvents from allocating during processing for lists up to this
  // capacity.
  plugin->reserveEvents(CPlugin::kEventCapacity);
  return plugin;
}

CPlugin::~CPlugin() {
  // Closing runs code inside the library, so it has to come before the unload.
  close();
  if (mLibrary) platform::freeLibrary(mLibrary);
  mLibrary = nullptr;
}

// ---------------------------------------------------------------- host callback

vst::intptr VST_CALL CPlugin::hostCallback(vst::AEffect* effect, vst::int32 opcode,
                                           vst::int32 index, vst::intptr value, void* ptr,
                                           float opt) {
  // Automation is recorded real-time safe: a plug-in reporting it from its audio thread is
  // checked all the way through. The rest of the host's bookkeeping is not charged to it.
  if (opcode == vst::audioMasterAutomate) return callback(effect, opcode, index, value, ptr, opt);
  HostScope scope;
  return callback(effect, opcode, index, value, ptr, opt);
}

vst::intptr CPlugin::callback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                              vst::intptr value, void* ptr, float opt) {
  // While an entry point runs, its object takes precedence, because the effect may be null or not
  // yet carry its user pointer.
  CPlugin* plugin = tLoading;
  bool duringEntry = plugin != nullptr;
  if (!plugin && effect && effect->user) {
    auto* candidate = static_cast<CPlugin*>(effect->user);
    // The user pointer counts only if the object it leads to holds this same effect.
    if (candidate->mEffect == effect) plugin = candidate;
  }
  // With no object to answer for, only the version question gets a real reply; plug-ins may ask it
  // very early.
  if (!plugin) return opcode == vst::audioMasterVersion ? vst::kHostVersion : 0;

  HostRecord& record = plugin->mRecord;
  int slot = (opcode >= 0 && opcode < kCountedOpcodes) ? opcode : kCountedOpcodes - 1;
  record.calls[slot].fetch_add(1, std::memory_order_relaxed);
  if (duringEntry) record.callsDuringEntry.fetch_add(1, std::memory_order_relaxed);
  if (!effect) record.callsWithNullEffect.fetch_add(1, std::memory_order_relaxed);
  return plugin->answer(opcode, index, value, ptr, opt);
}

vst::intptr CPlugin::answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                            float opt) {
  using namespace vst;
  switch (opcode) {
    case audioMasterAutomate: mRecord.recordAutomation(index, opt); return 0;
    case audioMasterVersion: return kHostVersion;
    case audioMasterWantMidi: mRecord.wantMidi.fetch_add(1, std::memory_order_relaxed); return 1;
    case audioMasterIOChanged: mRecord.ioChanged.fetch_add(1, std::memory_order_relaxed); return 1;
    case audioMasterSizeWindow: {
      {
        // The inner block releases the mutex before the resize, so a host call made during the
        // resize can take it again.
        std::lock_guard<std::mutex> guard(mRecord.mutex);
        mRecord.sizeWindow.emplace_back(index, static_cast<int>(value));
      }
      // A refused request has been recorded by now, so tests can see what was asked even when
      // sizing is off.
      if (!mSettings.canSizeWindow) return 0;
      resizeEditorWindow(index, static_cast<int>(value));
      return 1;
    }
    case audioMasterGetSampleRate: return static_cast<intptr>(mSettings.sampleRate);
    case audioMasterGetBlockSize: return mSettings.blockSize;
    // Looks at the calling thread alone: an editor thread asking while another thread processes
    // gets 1.
    case audioMasterGetCurrentProcessLevel: return tProcessDepth > 0 ? 2 : 1;
    case audioMasterGetAutomationState: return mSettings.transport.automationState;
    case audioMasterGetTime:
      // The requested flags are noted for tests but don't limit the answer.
      mRecord.timeFlagsAsked.store(static_cast<int>(value), std::memory_order_relaxed);
      mRecord.timeAskedWhileProcessing.store(tProcessDepth > 0 ? 1 : 0, std::memory_order_relaxed);
      if (!mSettings.transport.givesTime) return 0;
      fillTime(&mTime, mSettings, mSamplePosition);
      // Points into this object, so the plug-in's view is overwritten by the next time request.
      return reinterpret_cast<intptr>(&mTime);
    case audioMasterGetVendorString: writeText(ptr, kHostVendor); return 1;
    case audioMasterGetProductString: writeText(ptr, kHostProduct); return 1;
    case audioMasterGetVendorVersion: return kHostVendorVersion;
    case audioMasterCanDo: return hostCanDo(static_cast<const char*>(ptr), mSettings) ? 1 : 0;
    case audioMasterGetLanguage: return 1;  // English
    case audioMasterUpdateDisplay: return 1;
    case audioMasterBeginEdit: {
      std::lock_guard<std::mutex> guard(mRecord.mutex);
      mRecord.beginEdit.push_back(index);
      return 1;
    }
    case audioMasterEndEdit: {
      std::lock_guard<std::mutex> guard(mRecord.mutex);
      mRecord.endEdit.push_back(index);
      return 1;
    }
    // No events taken from the plug-in, no latencies of our own.
    default: return 0;
  }
}

// ---------------------------------------------------------------- dispatcher

vst::intptr CPlugin::dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                              float opt) {
  // After a close there is no effect, so calls through here return 0 and the callers need no check
  // of their own.
  if (!mEffect || !mEffect->dispatcher) return 0;
  vst::intptr result = mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  switch (opcode) {
    case vst::effOpen: mOpened = true; break;
    case vst::effMainsChanged: mResumed = value != 0; break;
    // The pointer is dropped only after the dispatcher returns, so host calls made during the
    // close still find this object. From then on the record must not be read.
    case vst::effClose:
      // The plug-in has freed its record.
      mEffect = nullptr;
      mOpen = false;
      mResumed = false;
      break;
    default: break;
  }
  return result;
}

// Rate and block size are sent before the effect is resumed, so it can prepare its buffers for
// them. A second start skips the opening but sends the rest again.
void CPlugin::start() {
  if (!mEffect) return;
  if (!mOpened) dispatch(vst::effOpen);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, mSettings.sampleRate);
  dispatch(vst::effSetBlockSize, 0, mSettings.blockSize);
  dispatch(vst::effMainsChanged, 0, 1);
}

void CPlugin::stop() {
  // Does nothing unless the effect was resumed, so stopping twice sends a single suspend.
  if (mEffect && mResumed) dispatch(vst::effMainsChanged, 0, 0);
}

void CPlugin::close() {
  if (!mEffect) return;
  stop();
  dispatch(vst::effClose);
  // Repeats what dispatch does for effClose, because an effect without a dispatcher returns from
  // there early and would keep its pointer.
  mEffect = nullptr;
  mOpen = false;
}

// ---------------------------------------------------------------- texts

std::string CPlugin::readText(vst::int32 opcode, vst::int32 index, vst::intptr value,
                              vst::intptr* result) {
  char text[kTextBuffer];
  // A plug-in that writes nothing then yields an empty string instead of stack contents.
  std::memset(text, 0, sizeof(text));
  vst::intptr answer = dispatch(opcode, index, value, text);
  if (result) *result = answer;
  // Ends the text even if the plug-in filled the whole buffer.
  text[kTextBuffer - 1] = 0;
  return text;
}

std::string CPlugin::effectName() {
  return readText(vst::effGetEffectName);
}
std::string CPlugin::productString() {
  return readText(vst::effGetProductString);
}
std::string CPlugin::vendorString() {
  return readText(vst::effGetVendorString);
}
int CPlugin::vendorVersion() {
  return static_cast<int>(dispatch(vst::effGetVendorVersion));
}

std::string CPlugin::uniqueIdText() {
  if (!mEffect) return {};
  auto id = static_cast<std::uint32_t>(mEffect->uniqueID);
  std::string text(4, ' ');
  // Highest byte first: an id of 0x41424344 reads "ABCD", since shifting by 24 gives 0x41 and the
  // last shift is 0.
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
  return text;
}

std::string CPlugin::paramName(int index) {
  return readText(vst::effGetParamName, index);
}
std::string CPlugin::paramLabel(int index) {
  return readText(vst::effGetParamLabel, index);
}
std::string CPlugin::paramDisplay(int index) {
  return readText(vst::effGetParamDisplay, index);
}
std::string CPlugin::programName() {
  return readText(vst::effGetProgramName);
}

std::string CPlugin::programNameIndexed(int index, bool* ok) {
  vst::intptr answer = 0;
  std::string text = readText(vst::effGetProgramNameIndexed, index, 0, &answer);
  // Tells a refused index from a program whose name is really empty.
  if (ok) *ok = answer != 0;
  return text;
}

int CPlugin::canDo(const char* text) {
  if (!text) return 0;
  char copy[kTextBuffer];
  std::memset(copy, 0, sizeof(copy));
  // Copies at most one byte less than the zeroed buffer holds, so the text stays terminated. The
  // plug-in gets a writable copy, not the caller's constant.
  std::strncpy(copy, text, sizeof(copy) - 1);
  return static_cast<int>(dispatch(vst::effCanDo, 0, 0, copy));
}

bool CPlugin::pinProperties(bool input, int index, vst::VstPinProperties* out) {
  // Four records of room: a plug-in that writes past its record writes into zeroes of ours.
  vst::VstPinProperties scratch[4];
  std::memset(scratch, 0, sizeof(scratch));
  vst::intptr answer =
      dispatch(input ? vst::effGetInputProperties : vst::effGetOutputProperties, index, 0, scratch);
  // Only the first record is handed on, and it is copied even when the plug-in answers no; it is
  // then zero unless the plug-in wrote to it.
  if (out) std::memcpy(out, &scratch[0], sizeof(*out));
  return answer != 0;
}

// ---------------------------------------------------------------- parameters

float CPlugin::getParameter(int index) {
  // Without an effect the result is 0, which can't be told from a parameter that really is 0.
  if (!mEffect || !mEffect->getParameter) return 0.0f;
  return mEffect->getParameter(mEffect, index);
}

void CPlugin::setParameter(int index, float value) {
  if (mEffect && mEffect->setParameter) mEffect->setParameter(mEffect, index, value);
}

// ---------------------------------------------------------------- processing

void CPlugin::process(float** inputs, float** outputs, int frames) {
  if (!mEffect || frames <= 0) return;
  ProcessScope scope;
  // A destructor moves the position on both ways out, and only after the plug-in has run. With
  // blocks of 512 from 0, time asked for in the first block reads 0 and in the second 512.
  struct Advance {  // the next block starts where this one ends
    double& position;
    int frames;
    ~Advance() { position += frames; }
  } advance{mSamplePosition, frames};
  // Both are needed: the flag is the plug-in's promise, the pointer the function itself.
  if ((mEffect->flags & vst::kFlagCanReplacing) && mEffect->processReplacing) {
    mEffect->processReplacing(mEffect, inputs, outputs, frames);
    return;
  }
  // The older process call adds to its outputs, so they must start at zero. If the plug-in has no
  // such function either, the result is silence. Null channels are skipped.
  if (outputs) {
    for (int c = 0; c < mEffect->numOutputs; ++c)
      if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0f);
  }
  if (mEffect->process) mEffect->process(mEffect, inputs, outputs, frames);
}

void CPlugin::processDouble(double** inputs, double** outputs, int frames) {
  if (!mEffect || frames <= 0) return;
  ProcessScope scope;
  // There is no accumulating call for doubles, so a plug-in without this one gets its outputs
  // filled with silence below.
  if ((mEffect->flags & vst::kFlagCanDoubleReplacing) && mEffect->processDoubleReplacing) {
    mEffect->processDoubleReplacing(mEffect, inputs, outputs, frames);
    return;
  }
  if (outputs) {
    for (int c = 0; c < mEffect->numOutputs; ++c)
      if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0);
  }
}

// Only ever grows. The block has two words more than the events, for the count and the reserved
// word ahead of the pointers.
void CPlugin::reserveEvents(std::size_t count) {
  if (mEvents.size() < count) mEvents.resize(count);
  if (mEventBlock.size() < count + 2) mEventBlock.resize(count + 2);
}

int CPlugin::processEvents(const std::vector<vst::VstMidiEvent>& events) {
  if (!mEffect) return 0;
  ProcessScope scope;
  std::size_t count = events.size();
  // Allocates only for a list larger than any before; smaller ones reuse the space.
  if (count > mEvents.size()) reserveEvents(count);
  std::copy(events.begin(), events.end(), mEvents.begin());
  vst::intptr header[2] = {0, 0};
  auto count32 = static_cast<vst::int32>(count);
  // The count is a 32-bit field at the start of the first word. Copying its bytes puts it there on
  // any byte order and leaves the rest of the word zero.
  std::memcpy(&header[0], &count32, sizeof(count32));
  mEventBlock[0] = header[0];
  mEventBlock[1] = 0;
  // For 3 events, words 2 to 4 point at the copies. They are written anew on each call, so growing
  // mEvents leaves no stale pointer behind.
  for (std::size_t i = 0; i < count; ++i)
    mEventBlock[2 + i] = reinterpret_cast<vst::intptr>(&mEvents[i]);
  return static_cast<int>(dispatch(vst::effProcessEvents, 0, 0, mEventBlock.data()));
}

// ---------------------------------------------------------------- chunks

std::vector<std::uint8_t> CPlugin::getChunk(bool preset) {
  void* data = nullptr;
  vst::intptr size = dispatch(vst::effGetChunk, preset ? 1 : 0, 0, &data);
  // A size of zero or less, or a pointer the plug-in left null, gives an empty vector.
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The bytes belong to the plug-in, so they are copied at once and the result outlives its next
  // call.
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

vst::intptr CPlugin::setChunk(const std::vector<std::uint8_t>& data, bool preset) {
  // The plug-in gets a copy to read: whatever it does to the bytes, the caller's stay intact.
  std::vector<std::uint8_t> copy(data);
  // The copy is gone when this returns, so the plug-in has to keep its own of anything it needs
  // later. Empty data is passed as null with size 0.
  return dispatch(vst::effSetChunk, preset ? 1 : 0, static_cast<vst::intptr>(copy.size()),
                  copy.empty() ? nullptr : copy.data());
}

}  // namespace hostkit
