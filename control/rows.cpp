// CPlugin: loading and unloading the rows' plug-ins, and the row operations of the editor.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "control/plugin.h"
#include "hosting/library_bitness.h"
#include "hosting/remote_plugin.h"
#include "platform/bounded_text.h"

using namespace control;

namespace {

// The file name of path without its folder (either separator) and without its extension.
void fileStem(const char* path, char* out, std::size_t size) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  platform::copyBounded(out, size, name);
  if (size == 0) return;
  if (char* dot = std::strrchr(out, '.')) *dot = 0;
}

}  // namespace

void CPlugin::setRowName(Row& rw, const char* path) {
  fileStem(path, rw.name, sizeof(rw.name));
}

bool CPlugin::getMissingRowName(int r, char* text, std::size_t size) {
  Row* rw = row(r);
  if (!rw || !rw->keepsSaved || rw->plugin().IsLoaded() || !text || size == 0) return false;
  char path[kRowPathSize];
  std::memcpy(path, rw->savedRecord.path, sizeof(path));
  path[sizeof(path) - 1] = 0;
  fileStem(path, text, size);
  return true;
}

int CPlugin::loadRow(int r, const char* path, bool diagnostics) {
  Row* rw = row(r);
  if (!rw) return kHostedBadIndex;
  if (!path) path = "";
  // A library of the other word size (a 32-bit plug-in in a 64-bit host) can only run in the
  // row host of its size: the row runs apart.
  const int bits = hosting::libraryBitness(path);
  if (bits != 0 && bits != hosting::ownBitness() && !rw->ownProcess.get() &&
      CRemoteHostedPlugin::HasRowHost(bits)) {
    prepareRowKind(r, true);
  }
  const int code = rw->load(path, diagnostics, *mMidiStore);
  rw->keepsSaved = false;
  rw->savedBlock.clear();
  markProjectChanged();
  updateTrackLatency();

  if (code != kHostedOk) {
    rw->path[0] = 0;
    setParameter(RowReceivesMidi(r), 0.0f, 0, false);
    rw->plugin().SetName(rw->name);
    return code;
  }
  const std::size_t length = std::strlen(path);
  if (length < kRowPathSize - 1) {
    std::memcpy(rw->path, path, length + 1);
  } else {
    rw->path[0] = 0;
  }
  setParameter(RowReceivesMidi(r), rw->plugin().ReceivesMidi() ? 1.0f : 0.0f, 0, false);
  setRowName(*rw, path);
  rw->plugin().SetName(rw->name);
  return kHostedOk;
}

void CPlugin::unloadRow(int r) {
  Row* rw = row(r);
  if (!rw) return;
  rw->unload(*mMidiStore);
  rw->keepsSaved = false;
  rw->savedBlock.clear();
  markProjectChanged();
  updateTrackLatency();
  setParameter(RowReceivesMidi(r), 0.0f, 0, false);
  showParameter(RowCleared(r), 1.0f);
}

void CPlugin::updateTrackLatency() {
  std::int32_t latency[kRows] = {};
  std::int32_t serial = 0;
  std::int32_t largest = 0;
  std::int32_t longest = 0;
  for (int r = 0; r < kRows; ++r) {
    Row& rw = mRows[r];
    latency[r] = rw.readLatencyAndTail();
    longest = std::max(longest, latency[r]);
    if (!rw.onControl.get() || rw.bypassed.get()) continue;
    // Eight bounded latencies add up without leaving the 32 bits a host reads.
    serial += latency[r];
    largest = std::max(largest, latency[r]);
  }
  const bool parallel = mParallelMode.get() != 0;
  for (int r = 0; r < kRows; ++r) {
    // Every row's line holds the longest latency of any row, so that a row put on the track
    // or a plug-in whose latency grows later finds it long enough.
    mRows[r].reserveAlignment(longest);
    mRows[r].setAlignDelay(parallel ? largest - latency[r] : 0);
  }
  const std::int32_t track = parallel ? largest : serial;
  if (track != getLatency()) setLatency(track);
}

bool CPlugin::isRowLoaded(int r) {
  Row* rw = row(r);
  return rw && rw->plugin().IsLoaded();
}

void CPlugin::getRowName(int r, char* text, std::size_t size) {
  Row* rw = row(r);
  if (rw) platform::copyBounded(text, size, rw->name);
}

void CPlugin::setRowEditorParent(int r, void* moduleInstance, void* parentWindow) {
  Row* rw = row(r);
  if (!rw) return;
  rw->editorModule = moduleInstance;
  rw->editorParent = parentWindow;
  rw->plugin().SetEditorParent(moduleInstance, parentWindow);
}

int CPlugin::openRowEditor(int r, bool recentre) {
  Row* rw = row(r);
  if (!rw) return kHostedBadIndex;
  // Two rows with the same plug-in, in one Control or two, are told apart by their titles.
  char title[kRowNameSize + 64];
  std::snprintf(title, sizeof(title), "%s - LumoControl %d, row %d", rw->name,
                getControlNumber() + 1, r + 1);
  rw->plugin().SetEditorTitle(title);
  return rw->plugin().OpenEditor(recentre);
}

void CPlugin::hostedDisplayChanged(int r) LUMO_REALTIME {
  if (r < 0 || r >= kRows) return;
  mRowsToRefresh.fetch_or(1u << r, std::memory_order_release);
}

void CPlugin::refreshRowNames(int r) {
  Row& rw = mRows[r];
  if (!rw.plugin().IsLoaded()) return;
  // The names as the editor last fetched them; reading the parameter names again switches
  // nothing in the plug-in. Program names are compared where the plug-in gives them by index:
  // reading the others would switch its program under the music.
  std::unique_ptr<HostedParamNameList> params(new (std::nothrow) HostedParamNameList);
  std::unique_ptr<HostedProgramNameList> programs(new (std::nothrow) HostedProgramNameList);
  bool changed = false;
  if (params) {
    rw.plugin().GetParamNames(params.get());
    changed = std::memcmp(params.get(), rw.paramNames.get(), sizeof(*params)) != 0;
  }
  if (programs && !changed && rw.plugin().GetIndexedProgramNames(programs.get()))
    changed = std::memcmp(programs.get(), rw.programNames.get(), sizeof(*programs)) != 0;
  if (changed) showParameter(RowRefresh, static_cast<float>(r));
  // The slots' targets (the menus were rebuilt) and their texts, which the new display shows.
  for (int s = 0; s < kSlotsPerRow; ++s) {
    const SlotState& slot = rw.slots[s];
    if (!slot.assigned.get()) continue;
    const int k = SlotOf(r, s);
    if (changed) showParameter(SlotTarget(k), static_cast<float>(slot.param.get() + 1));
    showParameter(SlotParam(k), CPluginBase::getParameter(SlotParam(k), false));
  }
}

void CPlugin::closeRowEditor(int r) {
  if (Row* rw = row(r)) rw->plugin().CloseEditor();
}

void CPlugin::getErrorText(int r, int code, char* text) {
  if (Row* rw = row(r)) rw->plugin().GetErrorText(code, text);
}

const HostedParamNameList* CPlugin::getParamNames(int r) {
  Row* rw = row(r);
  if (!rw) return nullptr;
  rw->plugin().GetParamNames(rw->paramNames.get());
  return rw->paramNames.get();
}

const HostedProgramNameList* CPlugin::getProgramNames(int r) {
  Row* rw = row(r);
  if (!rw) return nullptr;
  {
    // Listing switches the plug-in's program to read each name: nobody runs the row meanwhile.
    CRowClosed closed(rw->guard());
    rw->plugin().GetProgramNames(rw->programNames.get());
  }
  return rw->programNames.get();
}
