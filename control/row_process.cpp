// CPlugin: rows whose plug-in runs in a process of its own (RowOwnProcess), moving a loaded
// plug-in between processes, and the notice of a row whose process stopped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/plugin.h"
#include "hosting/remote_plugin.h"

using namespace control;

std::unique_ptr<CHostedPlugin> CPlugin::makeRowPlugin(int r, bool ownProcess) {
  CHostedOwner* owner = this;
  if (ownProcess) return std::make_unique<CRemoteHostedPlugin>(r, owner);
  return std::make_unique<CHostedPlugin>(r, owner);
}

bool CPlugin::isRowOwnProcess(int r) {
  Row* rw = row(r);
  return rw && rw->ownProcess.get() != 0;
}

void CPlugin::setRowOwnProcess(int r, bool on) {
  Row* rw = row(r);
  if (!rw) return;
  if (on == (rw->ownProcess.get() != 0)) {
    showParameter(RowOwnProcess(r), on ? 1.0f : 0.0f);
    return;
  }
  std::unique_ptr<CHostedPlugin> fresh = makeRowPlugin(r, on);
  fresh->SetBlockSize(rw->plugin().GetBlockSize());
  fresh->SetEditorParent(rw->editorModule, rw->editorParent);
  fresh->SetName(rw->name);

  if (rw->plugin().IsLoaded()) {
    // The plug-in goes over with its state; the old one plays on until the new one is ready,
    // then the row changes between two blocks.
    CHostedPlugin& old = rw->plugin();
    old.CloseEditor();
    std::vector<std::uint8_t> state;
    void* block = nullptr;
    const std::int32_t size = old.GetChunk(&block, true);
    if (size > 0 && block) {
      const auto* bytes = static_cast<const std::uint8_t*>(block);
      state.assign(bytes, bytes + size);
    }
    const bool running = old.IsRunning();
    const std::uint32_t program = old.GetProgram();
    if (fresh->Load(rw->path, false) != kHostedOk) {
      // The row stays where it was.
      showParameter(RowOwnProcess(r), on ? 0.0f : 1.0f);
      return;
    }
    fresh->SetName(rw->name);
    // The program first: a preset chunk is the current program's.
    if (fresh->GetNumPrograms() != 0) fresh->SetProgram(program);
    if (!state.empty())
      fresh->SetChunk(state.data(), static_cast<std::int32_t>(state.size()), true);
    if (!running) fresh->Suspend();
  }
  rw->swapPlugin(fresh, on);
  // The old object, outside the row now.
  fresh->Unload();
  fresh.reset();
  applyMidiChannel(r);
  markProjectChanged();
  updateTrackLatency();
  showParameter(RowOwnProcess(r), on ? 1.0f : 0.0f);
}

void CPlugin::prepareRowKind(int r, bool on) {
  Row* rw = row(r);
  if (!rw || on == (rw->ownProcess.get() != 0)) return;
  if (rw->plugin().IsLoaded()) unloadRow(r);
  std::unique_ptr<CHostedPlugin> fresh = makeRowPlugin(r, on);
  fresh->SetBlockSize(rw->plugin().GetBlockSize());
  fresh->SetEditorParent(rw->editorModule, rw->editorParent);
  fresh->SetName(rw->name);
  rw->swapPlugin(fresh, on);
  fresh.reset();
  applyMidiChannel(r);
  showParameter(RowOwnProcess(r), on ? 1.0f : 0.0f);
}

void CPlugin::hostedProcessStopped(int r) {
  if (r >= 0 && r < kRows) mStoppedRows.fetch_or(1u << r, std::memory_order_acq_rel);
}

bool CPlugin::takeStoppedRow(int* r, char* text, std::size_t size) {
  const unsigned rows = mStoppedRows.load(std::memory_order_acquire);
  if (rows == 0 || !r) return false;
  const int first = __builtin_ctz(rows);
  mStoppedRows.fetch_and(~(1u << first), std::memory_order_acq_rel);
  *r = first;
  std::string said;
  if (auto* apart = dynamic_cast<CRemoteHostedPlugin*>(&mRows[first].plugin()))
    said = apart->GetStopText();
  if (text && size) {
    const std::size_t n = std::min(said.size(), size - 1);
    std::memcpy(text, said.data(), n);
    text[n] = 0;
  }
  return true;
}
