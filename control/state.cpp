// CPlugin: the state chunk. getChunk writes the fixed block (control/control_state.h) followed
// by each row's state block; setChunk takes back exactly what getChunk writes and restores the
// whole set-up through the engine's own paths, so that every setting is shown and every link
// runs the hub hand-shake.
//
// Every host parameter comes back as it read when saved: the slot value fields hold each
// slot's host value, and a restore puts them back without moving the hosted parameters, whose
// state comes from the row's own block.
#include <cstring>
#include <limits>
#include <new>

#include "control/plugin.h"

using namespace control;

namespace {

constexpr float kOff = 0.0f;

}  // namespace

ControlSnapshot CPlugin::snapshot() {
  ControlSnapshot s = ControlSnapshot::initial();
  const int number = getControlNumber();
  s.controlNumber = number;
  s.page = mPage.get();
  s.parallelMode = mParallelMode.get();
  for (int r = 0; r < kRows; ++r) {
    const Row& rw = mRows[r];
    s.links[r] = mRegistry.linkTable().link(number, r);
    RowRecord& record = s.rows[r];
    record.loaded = rw.loaded.get();
    record.bypassed = rw.bypassed.get();
    std::memcpy(record.path, rw.path, sizeof(record.path));
    record.path[sizeof(record.path) - 1] = 0;
    for (int slot = 0; slot < kSlotsPerRow; ++slot) {
      const SlotState& st = rw.slots[slot];
      const int k = SlotOf(r, slot);
      record.slotAssigned[slot] = st.assigned.get();
      record.slotParam[slot] = st.param.get();
      record.slotValue[slot] = storedHostValue(SlotParam(k));
      s.slotMidiOn[k] = st.midiOn.get();
      s.slotLearn[k] = st.learn.get();
      s.slotMidiChannel[k] = st.midiChannel.get();
      s.slotMidiCC[k] = st.midiCC.get();
      s.slotCurve[k] = st.curve.get();
      s.slotMin[k] = st.minimum.get();
      s.slotMax[k] = st.maximum.get();
    }
    if (rw.keepsSaved) {
      // A missing plug-in's record goes back as it came; its bypass switch and its slots'
      // values are the host's parameters and read as the host left them.
      record = rw.savedRecord;
      record.bypassed = rw.bypassed.get();
      for (int slot = 0; slot < kSlotsPerRow; ++slot)
        record.slotValue[slot] = storedHostValue(SlotParam(SlotOf(r, slot)));
    }
    s.rowOnControl[r] = rw.onControl.get();
    s.rowOwnProcess[r] = rw.ownProcess.get();
    s.rowMidiSource[r] = rw.midiSource.get();
    s.rowMidiChannel[r] = rw.midiChannel.get();
    s.bypassMidiOn[r] = rw.bypassMidiOn.get();
    s.bypassLearn[r] = rw.bypassLearn.get();
    s.bypassMidiChannel[r] = rw.bypassMidiChannel.get();
    s.bypassMidiCC[r] = rw.bypassMidiCC.get();
  }
  return s;
}

int CPlugin::getChunk(void** data, bool) {
  if (!data) return 0;
  *data = nullptr;
  if (mDisabled) return 0;

  std::unique_ptr<ControlSnapshot> state(new (std::nothrow) ControlSnapshot(snapshot()));
  if (!state) return 0;
  std::vector<std::uint8_t> blocks[kRows];
  std::int64_t total = static_cast<std::int64_t>(kControlStateSize);
  for (int r = 0; r < kRows; ++r) {
    Row& rw = mRows[r];
    if (rw.keepsSaved) {
      // The plug-in could not be loaded: its saved state goes back as it came.
      state->rowHasChunk[r] = rw.savedHasChunk;
      blocks[r] = rw.savedBlock;
    } else {
      CHostedPlugin& plugin = rw.plugin();
      state->rowHasChunk[r] = plugin.HasChunks() ? 1 : 0;
      void* block = nullptr;
      const std::int32_t size = plugin.GetChunk(&block, true);
      if (size > 0 && block) {
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        blocks[r].assign(bytes, bytes + size);
      }
    }
    state->rowBlockSize[r] = static_cast<std::int32_t>(blocks[r].size());
    total += static_cast<std::int64_t>(blocks[r].size());
  }
  if (total > std::numeric_limits<std::int32_t>::max()) return 0;
  state->totalSize = static_cast<std::int32_t>(total);

  mChunk.reset();
  mChunk.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(total)]());
  if (!mChunk) return 0;
  encodeControlState(*state, mChunk.get());
  std::size_t at = kControlStateSize;
  for (int r = 0; r < kRows; ++r) {
    if (blocks[r].empty()) continue;
    std::memcpy(mChunk.get() + at, blocks[r].data(), blocks[r].size());
    at += blocks[r].size();
  }
  *data = mChunk.get();
  return static_cast<int>(total);
}

int CPlugin::setChunk(const void* data, int size, bool) {
  if (mDisabled) return 0;
  std::unique_ptr<DecodedControlChunk> chunk(new (std::nothrow) DecodedControlChunk());
  if (!chunk) return 0;
  if (decodeControlChunk(data, size, chunk.get()) != ControlChunkVerdict::kAccepted) return 0;
  restore(*chunk);
  // The rows' plug-ins have their own state back: their tails and latencies as they are now,
  // for the Clients that ask before the host's next call.
  updateTrackLatency();
  // The project is now what the host saved.
  clearProjectChanged();
  return 1;
}

void CPlugin::restore(const DecodedControlChunk& chunk) {
  const ControlSnapshot& s = chunk.state;
  setParameter(Page, static_cast<float>(s.page), 0, false);
  setParameter(ParallelMode, static_cast<float>(s.parallelMode), 0, false);

  // Each row's object of the kind saved, so that its plug-in loads where it ran.
  for (int r = 0; r < kRows; ++r) prepareRowKind(r, s.rowOwnProcess[r] != 0);

  // Each row's plug-in from its path, then its own state.
  bool loaded[kRows] = {};
  for (int r = 0; r < kRows; ++r) {
    Row& rw = mRows[r];
    const RowRecord& saved = s.rows[r];
    const std::vector<std::uint8_t>& block = chunk.rowBlock[r];
    if (saved.loaded && saved.path[0]) {
      const int code = loadRow(r, saved.path, false);
      if (code == kHostedIsLumo) mRefusedRestoreRow.store(r, std::memory_order_release);
      if (code == kHostedOk) {
        loaded[r] = true;
        if (!block.empty()) {
          CRowClosed closed(rw.guard());
          rw.plugin().SetChunk(block.data(), static_cast<std::int32_t>(block.size()), true);
        }
        continue;
      }
      // Missing here: the row stays empty and keeps what the chunk holds for it, so that the
      // project brings it back where the plug-in exists.
      rw.keepsSaved = true;
      rw.savedRecord = saved;
      rw.savedHasChunk = s.rowHasChunk[r];
      rw.savedBlock = block;
    } else if (rw.plugin().IsLoaded() || rw.keepsSaved) {
      unloadRow(r);
    }
    std::memcpy(rw.path, saved.path, sizeof(rw.path));
    rw.path[sizeof(rw.path) - 1] = 0;
    // Without a plug-in the assignments are only kept, as unloading keeps the values.
    for (int slot = 0; slot < kSlotsPerRow; ++slot) {
      rw.slots[slot].assigned.set(saved.slotAssigned[slot]);
      rw.slots[slot].param.set(saved.slotParam[slot]);
    }
  }

  for (int r = 0; r < kRows; ++r) {
    const RowRecord& saved = s.rows[r];
    setParameter(Bypass(r), saved.bypassed ? 1.0f : 0.0f, 0, false);
    for (int slot = 0; slot < kSlotsPerRow; ++slot) {
      const int k = SlotOf(r, slot);
      if (loaded[r] && saved.slotAssigned[slot]) {
        setParameter(SlotTarget(k), static_cast<float>(saved.slotParam[slot] + 1), 0, false);
      }
      // The slot reads what it read when the chunk was saved, whatever its parameter reads
      // now (a plug-in may round what it was given); the plug-in keeps the state its own block
      // gave it.
      const float value = saved.slotValue[slot];
      mRows[r].slots[slot].value.set(value);
      storeParameter(SlotParam(k), value, 0, false);
      showParameter(SlotParam(k), value);
    }
  }

  // MIDI settings. Mappings stay off while their ranges change, so that no slot jumps; the
  // maximum goes first and last so that any saved range gets through the limits.
  for (int k = 0; k < kSlots; ++k) {
    setParameter(SlotMidiOn(k), kOff, 0, false);
    setParameter(SlotMidiChannel(k), static_cast<float>(s.slotMidiChannel[k]), 0, false);
    setParameter(SlotMidiCC(k), static_cast<float>(s.slotMidiCC[k]), 0, false);
    setParameter(SlotCurve(k), static_cast<float>(s.slotCurve[k]), 0, false);
    setParameter(SlotMax(k), s.slotMax[k], 0, false);
    setParameter(SlotMin(k), s.slotMin[k], 0, false);
    setParameter(SlotMax(k), s.slotMax[k], 0, false);
    setParameter(SlotLearn(k), static_cast<float>(s.slotLearn[k]), 0, false);
    setParameter(SlotMidiOn(k), static_cast<float>(s.slotMidiOn[k]), 0, false);
  }
  for (int r = 0; r < kRows; ++r) {
    setParameter(BypassMidiOn(r), kOff, 0, false);
    setParameter(BypassMidiChannel(r), static_cast<float>(s.bypassMidiChannel[r]), 0, false);
    setParameter(BypassMidiCC(r), static_cast<float>(s.bypassMidiCC[r]), 0, false);
    setParameter(BypassLearn(r), static_cast<float>(s.bypassLearn[r]), 0, false);
    setParameter(BypassMidiOn(r), static_cast<float>(s.bypassMidiOn[r]), 0, false);
    setParameter(RowMidiSource(r), static_cast<float>(s.rowMidiSource[r]), 0, false);
    setParameter(RowMidiChannel(r), static_cast<float>(s.rowMidiChannel[r]), 0, false);
  }
  for (int r = 0; r < kRows; ++r) {
    setParameter(RowOnControl(r), static_cast<float>(s.rowOnControl[r]), 0, false);
  }

  // Links through the normal path: first free what the chunk moves elsewhere, then link.
  const int number = getControlNumber();
  CLinkTable& table = mRegistry.linkTable();
  for (int r = 0; r < kRows; ++r) {
    if (table.link(number, r) != s.links[r]) setParameter(RowClient(r), kOff, 0, false);
  }
  for (int r = 0; r < kRows; ++r) {
    if (s.links[r] != 0 && table.link(number, r) != s.links[r]) {
      setParameter(RowClient(r), static_cast<float>(s.links[r]), 0, false);
    }
  }
}
