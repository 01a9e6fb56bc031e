// CPlugin: the rows' Client links. A row stores its Client's number + 1 in the link table,
// which every Control keeps a copy of; the hub's per-Client flags tell the Client which Control
// owns it.
//
// The hub hand-shake runs before anything of the Control changes: the new Client is taken
// (waited for, a bounded time, while it is inside a call) and only then is the link written,
// shown and sent to the other Controls. A Client that stays busy leaves the link unmade,
// unshown and the Client unlinked. The Client that loses the row is let go afterwards; until
// the table changes it is still routed to the row, and after that it finds no row.
#include "control/engine_util.h"
#include "control/plugin.h"

using namespace control;

namespace {

// The table's functions: the handle is the Control as the plug-in object it registered.
CPlugin* controlOf(void* instance) LUMO_REALTIME {
  return static_cast<CPlugin*>(static_cast<CPluginBase*>(instance));
}

int clientLatencyCall(void* instance, int clientNumber) noexcept LUMO_REALTIME {
  return controlOf(instance)->getClientLatency(clientNumber);
}

int clientTailCall(void* instance, int clientNumber) noexcept LUMO_REALTIME {
  return controlOf(instance)->getClientTail(clientNumber);
}

int clientRowStateCall(void* instance, int clientNumber) noexcept LUMO_REALTIME {
  return controlOf(instance)->getClientRowState(clientNumber);
}

void queueClientMidiCall(void* instance, int clientNumber, const MidiEventRecord* records,
                         int count) noexcept LUMO_REALTIME {
  controlOf(instance)->queueClientMidi(clientNumber, records, count);
}

void processClientCall(void* instance, int clientNumber, void** inputs, void** outputs, int numIn,
                       int numOut, int frames, int format) noexcept LUMO_REALTIME {
  controlOf(instance)->processClient(clientNumber, inputs, outputs, numIn, numOut, frames, format);
}

void processClientFromCall(void* instance, int clientNumber, void** inputs, void** outputs,
                           int numIn, int numOut, int frames, int format,
                           const LumoInstanceTable* client) noexcept LUMO_REALTIME {
  controlOf(instance)->processClient(clientNumber, inputs, outputs, numIn, numOut, frames, format,
                                     client);
}

int clientParameterBaseCall(void* instance) noexcept {
  return controlOf(instance)->getClientParameterBase();
}

float getParameterCall(void* instance, int index) noexcept {
  try {
    return controlOf(instance)->getParameter(index, false);
  } catch (...) {
    return 0.0f;
  }
}

// A Client restoring its number unlinks and relinks the rows that point to it: the project
// ends as its host saved it, so a change mark the relink leaves is no change of the user's.
// One that was pending before stays.
void setParameterCall(void* instance, int index, float value) noexcept {
  CPlugin* control = controlOf(instance);
  const bool pending = control->takeProjectChanged();
  try {
    control->setParameter(index, value, 0, false);
  } catch (...) {
  }
  control->clearProjectChanged();
  if (pending) control->markProjectChanged();
}

int rowPluginNameCall(void* instance, int row, char* text, int size) noexcept {
  if (row < 0 || row >= kRows || !text || size < 1) return 0;
  try {
    CPlugin* control = controlOf(instance);
    text[0] = 0;
    if (control->isRowLoaded(row)) control->getRowName(row, text, static_cast<std::size_t>(size));
    return 1;
  } catch (...) {
    text[0] = 0;
    return 1;
  }
}

}  // namespace

LumoInstanceTable CPlugin::services() {
  LumoInstanceTable table{};
  table.clientLatency = clientLatencyCall;
  table.queueClientMidi = queueClientMidiCall;
  table.processClient = processClientCall;
  table.clientParameterBase = clientParameterBaseCall;
  table.getParameter = getParameterCall;
  table.setParameter = setParameterCall;
  table.rowPluginName = rowPluginNameCall;
  table.clientTail = clientTailCall;
  table.clientRowState = clientRowStateCall;
  table.processClientFrom = processClientFromCall;
  return table;
}

void CPlugin::linkRow(int r, float value) {
  const int n = choiceOf(value);
  if (n < 0 || n > kMaxClients) return;
  CLinkTable& table = mRegistry.linkTable();
  // A number that any row of any Control holds (this one included) is refused silently.
  if (n != 0 && table.holds(n)) return;

  Row& rw = mRows[r];
  const int last = rw.lastLink;
  if (n != last && n != 0 && !mRegistry.tellClientLink(0, n, mLinkWaitMs)) return;

  table.setLink(getControlNumber(), r, n);
  refreshLinks();
  showParameter(RowClient(r), value);
  if (n == last) return;
  if (last != 0) mRegistry.tellClientLink(last, 0, mLinkWaitMs);
  rw.lastLink = n;
  mRegistry.putLinkTableToControls();
  markProjectChanged();
}

void CPlugin::refreshLinks() {
  mapClientRows();
  const CLinkTable& table = mRegistry.linkTable();
  const int number = getControlNumber();
  bool held[kMaxClients + 1] = {};
  for (int c = 0; c < kMaxControls; ++c) {
    for (int r = 0; r < kRows; ++r) {
      const int n = table.link(c, r);
      if (n > 0 && n <= kMaxClients) held[n] = true;
    }
  }
  int own[kRows];
  for (int r = 0; r < kRows; ++r) own[r] = table.link(number, r);
  for (int n = 1; n <= kMaxClients; ++n) {
    for (int r = 0; r < kRows; ++r) {
      if (!held[n]) {
        showParameter(ClientAvailable(r, n), 1.0f);
      } else if (own[r] == n) {
        showParameter(ClientAvailable(r, n), 1.0f);
        showParameter(RowClient(r), static_cast<float>(n));
      } else {
        showParameter(ClientAvailable(r, n), 0.0f);
      }
    }
  }
}

void CPlugin::mapClientRows() {
  const CLinkTable& table = mRegistry.linkTable();
  const int number = getControlNumber();
  std::int8_t rows[kMaxClients];
  for (std::int8_t& r : rows) r = -1;
  for (int r = kRows - 1; r >= 0; --r) {
    const int n = table.link(number, r);
    if (n > 0 && n <= kMaxClients) rows[n - 1] = static_cast<std::int8_t>(r);
  }
  for (int c = 0; c < kMaxClients; ++c) mClientRow[c].store(rows[c], std::memory_order_relaxed);
}

int CPlugin::getClientParameterBase() {
  return RowClient(0);
}
