// CPlugin: construction and destruction, identity, sample rate, block size, suspend and resume,
// and the instance messages.
#include "control/plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "control/editor/editor_factory.h"
#include "framework/errors.h"
#include "framework/param.h"
#include "framework/plugin_vst.h"
#include "framework/program.h"

using namespace control;

namespace {

// A failed allocation of the object itself answers null: the adapter reports the missing object.
CPluginBase* createControl(int inputs, int outputs) {
  return new (std::nothrow) CPlugin(inputs, outputs);
}

CEditorView* createControlEditor(PluginVST* adapter, CPluginBase* plugin, void* instance, int width,
                                 int height) {
  return createControlEditorView(adapter, plugin, instance, width, height);
}

}  // namespace

const framework::PluginIdentity& controlIdentity() {
  static const framework::PluginIdentity identity{
      "LumoControl",
      CPlugin::kCaption,
      vst::fourCC('6', '3', '2', 'u'),
      vst::fourCC('z', '6', '5', '6'),
      CPlugin::kEditorWidth,
      CPlugin::kEditorHeight,
      createControl,
      createControlEditor,
  };
  return identity;
}

CPlugin::CPlugin(int inputs, int outputs) : mRegistry(this, InstanceKind::kControl) {
  mRegistry.setControlServices(services());
  // First stage: configuration, parameters, programs, the settings and the MIDI map.
  try {
    const framework::ChannelCounts counts = framework::resolveChannelCounts(inputs, outputs);
    mConfig.isInstrument = 0;
    setChannelCounts(counts.inputs, counts.outputs);
    mConfig.chunks = 1;
    mConfig.hasTail = 1;  // rows may host a reverb or a delay: never claim silence
    mConfig.reserved5 = 1;
    mConfig.canBypass = 0;
    mConfig.doublePrecision = 0;
    mConfig.receivesMidi = 1;

    buildParameters();
    mProgramBank.reset(new CProgramBank(mParamSet.get()));
    attachPrograms(mProgramBank.get());
    for (int i = 0; i < mParamSet->getNumParams(); ++i)
      mParamSet->getParam(i)->setValue(0.0f, CParamBase::kHostValue);
    allocateParameterFlags();

    setMidiBlockMode(true);
    initialiseState();
  } catch (...) {
    framework::reportAndThrow(framework::kErrorNotEnoughMemory, kCaption, "CPlugin::CPlugin");
  }

  // The eight hosted plug-in objects, kept for the Control's whole life.
  try {
    for (int r = 0; r < kRows; ++r) mRows[r].attach(r, makeRowPlugin(r, false));
  } catch (...) {
    framework::reportAndThrow(framework::kErrorInitInstance, kCaption, "CPlugin::CPlugin");
  }

  // Second stage: the hub and the other instances. A hub that is missing or of another version
  // has shown its own box; this one follows it.
  try {
    mRegistry.open();
  } catch (...) {
    framework::reportAndThrow(framework::kErrorInitInstance, kCaption, "CPlugin::CPlugin");
  }
  mDisabled = mRegistry.isBlocked();
  mapClientRows();
}

void CPlugin::initialiseState() {
  for (auto& row : mClientRow) row.store(-1, std::memory_order_relaxed);
  mRows.reset(new Row[kRows]);
  mMidiStore.reset(new CControlMidiStore());
  mWork.reset(new float[4 * static_cast<std::size_t>(kWorkFrames)]());
  mMidiMap.reset(new CMidiMap(this));
  const ControlSnapshot initial = ControlSnapshot::initial();
  for (int r = 0; r < kRows; ++r) {
    Row& rw = mRows[r];
    for (int s = 0; s < kSlotsPerRow; ++s) {
      const int k = SlotOf(r, s);
      rw.slots[s].follows.set(-1);
      rw.slots[s].curve.set(initial.slotCurve[k]);
      rw.slots[s].maximum.set(initial.slotMax[k]);
      mMidiMap->setTarget(k, SlotParam(k));
    }
    mMidiMap->setTarget(kSlots + r, Bypass(r));
    rw.allocateBuffers();
    rw.paramNames.reset(new HostedParamNameList());
    rw.programNames.reset(new HostedProgramNameList());
  }
}

CPlugin::~CPlugin() {
  mClosing.store(true, std::memory_order_release);
  // Clients first: once every row is unlinked (each Client waited for until it is out of its
  // call) and the object is no longer published, no Client can reach a row any more.
  unregister();
  // Then the rows: each waits for whoever is still inside, then unloads its plug-in.
  if (mRows) {
    for (int r = 0; r < kRows; ++r) mRows[r].destroy();
  }
}

void CPlugin::unregister() {
  if (mRegistry.isRegistered()) {
    int linked[kRows];
    for (int r = 0; r < kRows; ++r) {
      linked[r] = mRows[r].lastLink;
      setParameter(RowClient(r), 0.0f, 0, false);
    }
    // A Client still inside its call when the bounded wait of the unlink ran out is running
    // this object's rows: nothing is freed before it has left.
    for (int n : linked) {
      if (n > 0) mRegistry.waitClientOut(n - 1);
    }
  }
  mRegistry.close();
}

void CPlugin::buildParameters() {
  // Host parameters in array order: 8 bypass switches, then the 64 slots row by row. The index
  // table maps identifiers 0..63 to the slots (8..71) and 64..71 to the switches (0..7); the
  // engine identifiers 72..1862 keep their own numbers.
  char names[kHostParams][12];
  ParamDescription descriptions[kHostParams];
  for (int r = 0; r < kRows; ++r) {
    std::snprintf(names[r], sizeof(names[r]), "Bypass%02d", r + 1);
    descriptions[r] = ParamDescription{names[r], "OffOn", 0.0f, 1.0f, 0.0f, 0, kSlots + r};
  }
  for (int k = 0; k < kSlots; ++k) {
    char* name = names[kRows + k];
    std::snprintf(name, sizeof(names[0]), "P%02d_S%02d", k / kSlotsPerRow + 1,
                  k % kSlotsPerRow + 1);
    descriptions[kRows + k] = ParamDescription{name, "", 0.0f, 1.0f, 0.0f, 0, k};
  }
  mParamSet.reset(new CParamContainer(kIndexSpace, descriptions, kHostParams, kCaption));
  attachParameters(mParamSet.get());
}

// ---- identity and configuration

bool CPlugin::getEffectName(char* text) {
  if (!text) return false;
  std::strcpy(text, "LumoControl");
  return true;
}

void CPlugin::getWindowSizeHint(int* width, int* height) {
  const bool knobs = mPage.get() == kKnobsPage && !mDisabled;
  if (width) *width = knobs ? kKnobsWidth : kEditorWidth;
  if (height) *height = knobs ? kKnobsHeight : kEditorHeight;
}

double CPlugin::getSampleRate() {
  return mAdapter ? static_cast<double>(mAdapter->getSampleRate()) : 44100.0;
}

void CPlugin::setSampleRate(double rate) {
  CPluginBase::setSampleRate(rate);
  for (int r = 0; r < kRows; ++r) mRows[r].setSampleRate(static_cast<float>(rate));
}

void CPlugin::setBlockSize(int frames) {
  for (int r = 0; r < kRows; ++r) mRows[r].setBlockSize(frames);
}

int CPlugin::getTailSize() {
  std::int32_t tail = 0;
  for (int r = 0; r < kRows; ++r) {
    // A host may ask from another thread than the one that loads rows: a row being changed
    // counts with the tail last read.
    tail = std::max(tail, mRows[r].refreshTail());
  }
  return tail;
}

void CPlugin::onHostTurn() {
  if (mClosing.load(std::memory_order_acquire)) return;
  // Rows whose plug-in said its display or its inputs and outputs changed.
  const std::uint32_t rows = mRowsToRefresh.exchange(0, std::memory_order_acquire);
  for (int r = 0; r < kRows; ++r) {
    if (rows & (1u << r)) refreshRowNames(r);
  }
  updateTrackLatency();
}

void CPlugin::onSuspendChanged(bool suspended) {
  mMidiStore->clearAll();
  const int inputs = mConfig.numInputs;
  const int outputs = mConfig.numOutputs;
  const bool switches = !(inputs == 0 || outputs == 0 || (inputs != outputs && inputs != 1));
  // Clients keep processing while the Control is switched: each row waits until it is free.
  // While a row is suspended its Client's audio passes through.
  for (int r = 0; r < kRows; ++r) mRows[r].switchTo(suspended, switches);
  // Told to the host by the adapter's resume.
  if (!suspended) updateTrackLatency();
}

void CPlugin::showParameter(int index, float value) {
  if (mClosing.load(std::memory_order_acquire)) return;
  CPluginBase::showParameter(index, value);
}

void CPlugin::editorStateChanged(int row, int open) {
  if (row < 0 || row >= kRows) return;
  showParameter(RowEditor(row), open ? 1.0f : 0.0f);
}

CHostedPlugin* CPlugin::rowPlugin(int r) {
  Row* rw = row(r);
  return rw ? &rw->plugin() : nullptr;
}

// ---- instance messages

bool CPlugin::routePut(void* message) {
  return mRegistry.routePut(message);
}
bool CPlugin::routeGet(void* message) {
  return mRegistry.routeGet(message);
}
bool CPlugin::answerGet(void* message) {
  return mRegistry.answerGet(message);
}

bool CPlugin::acceptPut(void* message) {
  switch (mRegistry.acceptPut(message)) {
    case PutResult::kRefused: return false;
    case PutResult::kAccepted: return true;
    case PutResult::kLinkTableTaken: refreshLinks(); return true;
    case PutResult::kRenumbered:
      mapClientRows();
      setParameter(ControlNumber, static_cast<float>(mRegistry.number()), 0, false);
      return true;
  }
  return false;
}
