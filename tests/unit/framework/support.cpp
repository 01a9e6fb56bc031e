/*
 * Plays the host for a test effect and records what passes between the two. hostCallback answers
 * the plug-in from one HostState shared by the whole process and counts its requests, while
 * CTestPlugin keeps the blocks, events and suspend changes that reach it. A test calls
 * host().reset(), creates an effect from testIdentity() and hostCallback, drives it through
 * dispatch and textOf, and ends with closeEffect. The HostState and the destroyed counter outlive
 * each effect, so a test has to reset the one and compare the other with an earlier value.
 */
#include "support.h"

#include <cstdio>
#include <thread>

#include "alloc_failure.h"
#include "framework/errors.h"

namespace fwtest {

HostState& host() {
  static HostState state;
  return state;
}

vst::intptr VST_CALL hostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                  vst::intptr value, void* ptr, float opt) {
  HostState& h = host();
  switch (opcode) {
    case vst::audioMasterVersion: return h.versionAnswer;
    case vst::audioMasterIOChanged: ++h.ioChanged; return 1;
    case vst::audioMasterWantMidi: ++h.wantMidi; return 1;
    case vst::audioMasterAutomate:
      // The arrays hold 64 entries; later notifications are dropped and the count stays at 64.
      if (h.automateCount < 64) {
        h.automateIndex[h.automateCount] = index;
        h.automateValue[h.automateCount] = opt;
        ++h.automateCount;
      }
      // This enters the effect again on the same thread before its automate call has returned, so
      // a non-recursive lock held across that call would deadlock here.
      if (h.redrawOnAutomate && effect) {
        char text[vst::kTextScratch] = {};
        effect->dispatcher(effect, vst::effGetParamDisplay, index, 0, text, 0.0f);
      }
      return 0;
    case vst::audioMasterSizeWindow: ++h.sizeWindowCalls; return h.sizeWindowAnswer ? 1 : 0;
    case vst::audioMasterBeginEdit: ++h.beginEdits; return 1;
    case vst::audioMasterCanDo:
      // Independent of sizeWindowAnswer, so a test can have a host that claims the ability and
      // still refuses the request.
      return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 && h.canSizeWindow
                 ? 1
                 : 0;
    default: (void)value; return 0;
  }
}

MessageCapture::MessageCapture() {
  MessageCapture* self = this;  // a small capture: the hook copy never allocates
  platform::setMessageBoxHook([self](const char* caption, const char* text) {
    allocfail::Pause pause;  // the capture's own bookkeeping is never the failing allocation
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mBoxes.push_back(Box{caption, text});
  });
}

MessageCapture::~MessageCapture() {
  // The hook holds a bare pointer to this object, so it has to go before the mutex and the list
  // do.
  platform::setMessageBoxHook({});
}

std::vector<Box> MessageCapture::boxes() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mBoxes;
}

void MessageCapture::clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  mBoxes.clear();
}

std::string errorLine(int kind, const std::string& text) {
  return std::string(framework::errorKindText(kind)) + " " + text +
         " - Please contact Korvane technical support.";
}

vst::intptr dispatch(vst::AEffect* e, vst::int32 opcode, vst::int32 index, vst::intptr value,
                     void* ptr, float opt) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::string textOf(vst::AEffect* e, vst::int32 opcode, vst::int32 index) {
  // Zeroed, so an opcode that writes nothing gives an empty string.
  char text[vst::kTextScratch] = {};
  dispatch(e, opcode, index, 0, text);
  text[sizeof(text) - 1] = 0;
  return text;
}

std::string fourCCText(vst::int32 id) {
  // The top byte is the first character: 0x54737431 gives "Tst1". A zero byte ends the text early.
  const auto u = static_cast<std::uint32_t>(id);
  char t[5] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
               static_cast<char>(u), 0};
  return t;
}

void closeEffect(vst::AEffect* e) {
  if (e) dispatch(e, vst::effClose);
}

std::atomic<int> CTestPlugin::destroyed{0};

CTestPlugin::CTestPlugin(const Options& o) {
  mConfig = o.config;
  std::vector<ParamDescription> descriptions;
  for (int i = 0; i < o.params; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Param%d", i);
    mNames.emplace_back(name);
  }
  // A second loop, because mNames may move its strings as it grows, and a short name can live
  // inside the string object; a pointer taken in the first loop could dangle.
  for (int i = 0; i < o.params; ++i)
    descriptions.push_back(ParamDescription{mNames[i].c_str(), "dB", 0.0f, 1.0f, 0.5f, i, i});
  mParamSet.reset(new CParamContainer(o.ids, descriptions.data(), o.params, "Korvane: TestFx"));
  attachParameters(mParamSet.get());
  // The bank is built on the parameter set, so the set comes first; by the order of the members
  // the bank is also destroyed first.
  mBank.reset(new CProgramBank(mParamSet.get()));
  attachPrograms(mBank.get());
  allocateParameterFlags();
  setMidiBlockMode(o.blockMode);
  setMidiRawMode(o.rawMode);
}

CTestPlugin::~CTestPlugin() {
  ++destroyed;
}

void CTestPlugin::onSuspendChanged(bool s) {
  // fetch_add returns the count before this call, so anything but 0 means that a suspend change or
  // a block was already under way.
  if (inside.fetch_add(1) != 0) ++overlaps;
  inSuspendChange = true;
  while (holdSuspendChange) std::this_thread::yield();
  inSuspendChange = false;
  // Stored before suspendChanges goes up, so a thread that sees the new count also sees the state.
  suspended = s;
  ++suspendChanges;
  inside.fetch_sub(1);
}

void CTestPlugin::processAudio(void** inputs, void** outputs, int numIn, int numOut, int frames,
                               int format, int) {
  if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
  lastFrames = frames;
  lastFormat = format;
  // Other formats are counted but leave the outputs as they were, as do outputs beyond the number
  // of inputs. Halving sets a processed block apart from a passed-through one: 1.0 becomes 0.5.
  if (format == kFormatFloat32 && inputs && outputs) {
    const int n = numIn < numOut ? numIn : numOut;
    for (int c = 0; c < n; ++c) {
      auto* in = static_cast<float*>(inputs[c]);
      auto* out = static_cast<float*>(outputs[c]);
      for (int i = 0; i < frames; ++i) out[i] = in[i] * 0.5f;
    }
  }
  // Counted last, so a thread that waits for the count can then read lastFrames and lastFormat, as
  // long as no further block runs.
  blocks.fetch_add(1);
  inside.fetch_sub(1);
}

void CTestPlugin::handleMidiEvent(const MidiEventRecord& record) {
  ++eventCalls;
  // Once the array is full, records are dropped while eventCalls goes on counting.
  if (receivedCount < kMaxRecorded) received[receivedCount++] = record;
}

void CTestPlugin::handleMidiBlock(const MidiEventRecord* records, int count) {
  ++blockCalls;
  for (int i = 0; i < count && receivedCount < kMaxRecorded; ++i)
    received[receivedCount++] = records[i];
}

framework::PluginIdentity testIdentity() {
  framework::PluginIdentity id{};
  id.productName = "TestFx";
  id.caption = "Korvane: TestFx";
  id.uniqueId = vst::fourCC('T', 's', 't', '2');
  id.uniqueIdOneInOneOut = vst::fourCC('T', 's', 't', '1');
  id.editorWidth = 300;
  id.editorHeight = 200;
  id.createPlugin = [](int, int) -> CPluginBase* { return new CTestPlugin(); };
  id.createEditor = nullptr;
  return id;
}

}  // namespace fwtest
