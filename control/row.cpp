// CRow: the row's plug-in changing on the UI thread, and the audio path's rarer branches.
#include "control/row.h"

#include <algorithm>
#include <new>

namespace control {

void CRow::allocateBuffers() {
  mBlockMidi.reset(new MidiEventRecord[kMidiRecords]);
  mPieceMidi.reset(new MidiEventRecord[kMidiRecords]);
}

void CRow::attach(int index, std::unique_ptr<CHostedPlugin> plugin) {
  CRowClosed closed(mGuard);
  mIndex = index;
  mPlugin = std::move(plugin);
}

void CRow::destroy() {
  if (!mPlugin) return;
  mGuard.close();
  mPlugin.reset();
}

void CRow::swapPlugin(std::unique_ptr<CHostedPlugin>& other, bool apart) {
  CRowClosed closed(mGuard);
  mPlugin.swap(other);
  ownProcess.set(apart ? 1 : 0);
}

void CRow::resetSlots() {
  for (SlotState& slot : slots) {
    slot.follows.set(-1);
    slot.assigned.set(0);
    slot.param.set(0);
  }
}

int CRow::load(const char* file, bool diagnostics, CControlMidiStore& store) {
  // Nobody runs the row while its plug-in changes; the first block after sees the new row
  // whole: its record zeroed (bypass off, no slot assigned) and nothing pending.
  CRowClosed closed(mGuard);
  const int code = mPlugin->Load(file, diagnostics);
  store.clearPending(mIndex);
  mClientMidi.clear();
  if (code == kHostedOk) {
    bypassed.set(0);
    for (SlotState& slot : slots) slot.value.set(0.0f);
    // The reverse map goes with the assignments: a slot that no longer drives a parameter
    // must not follow one of the new plug-in.
    resetSlots();
    loaded.set(1);
  } else {
    loaded.set(0);
  }
  return code;
}

void CRow::unload(CControlMidiStore& store) {
  CRowClosed closed(mGuard);
  mPlugin->Unload();
  loaded.set(0);
  resetSlots();
  store.clearPending(mIndex);
  mClientMidi.clear();
}

void CRow::switchTo(bool suspended, bool switchPlugin) {
  CRowClosed closed(mGuard);
  mClientMidi.clear();
  if (!switchPlugin) return;
  if (suspended && mPlugin->IsRunning()) {
    mPlugin->Suspend();
  } else if (!suspended && mPlugin->IsLoaded() && !mPlugin->IsRunning()) {
    mPlugin->Resume();
  }
}

void CRow::setBlockSize(int frames) {
  CRowClosed closed(mGuard);
  mPlugin->SetBlockSize(frames);
}

void CRow::setSampleRate(float rate) {
  CRowClosed closed(mGuard);
  mPlugin->SetSampleRate(rate);
}

std::int32_t CRow::readLatencyAndTail() {
  CHostedPlugin& plugin = *mPlugin;
  const bool present = plugin.IsLoaded();
  mTail.set(present ? plugin.GetTailSize() : 0);
  return present ? boundedLatency(plugin.GetInitialDelay()) : 0;
}

std::int32_t CRow::refreshTail() {
  CRowReading reading(mGuard);
  if (reading.inside()) mTail.set(mPlugin->IsLoaded() ? mPlugin->GetTailSize() : 0);
  return mTail.get();
}

std::int32_t CRow::currentLatency() LUMO_REALTIME {
  CRowReading reading(mGuard);
  if (!reading.inside() || !mPlugin->IsLoaded()) return 0;
  return boundedLatency(mPlugin->GetInitialDelay());
}

bool CRow::reserveAlignment(std::int32_t frames) {
  // The line holds the longest latency of any row, so that a row put on the track or a plug-in
  // whose latency grows later finds it long enough; it grows here only.
  frames = std::min(frames, kMaxAlignFrames);
  if (frames <= 0 || mAlignCapacity >= frames + 1) return true;
  const int capacity = frames + 1;
  std::unique_ptr<float[]> line(new (std::nothrow) float[2 * static_cast<std::size_t>(capacity)]());
  if (!line) return false;
  CRowClosed closed(mGuard);
  mAlign = std::move(line);
  mAlignCapacity = capacity;
  mAlignWrite = 0;
  return true;
}

void CRow::align(float** block, int channels, int frames) LUMO_REALTIME {
  CRowReading reading(mGuard);
  if (!reading.inside() || !mAlign) return;
  const int capacity = mAlignCapacity;
  int delay = mAlignDelay.get();
  if (delay > capacity - 1) delay = capacity - 1;
  if (delay <= 0) return;
  int write = mAlignWrite;
  for (int c = 0; c < channels; ++c) {
    float* line = mAlign.get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(capacity);
    float* x = block[c];
    write = mAlignWrite;
    for (int i = 0; i < frames; ++i) {
      line[write] = x[i];
      int read = write - delay;
      if (read < 0) read += capacity;
      x[i] = line[read];
      if (++write == capacity) write = 0;
    }
  }
  mAlignWrite = write;
}

void CRow::passExtraChannels(float** in, float** out, int from, int numIn, int numOut,
                             int frames) LUMO_REALTIME {
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
  for (int c = from; c < numOut; ++c) {
    if (!out[c]) continue;
    if (c < numIn && in[c]) {
      if (out[c] != in[c]) std::memcpy(out[c], in[c], bytes);
    } else {
      std::memset(out[c], 0, bytes);
    }
  }
}

int CRow::gatherMidi(CControlMidiStore& store) LUMO_REALTIME {
  MidiEventRecord* kept = mBlockMidi.get();
  int gathered = 0;
  auto keep = [kept, &gathered](const MidiEventRecord* records, int count) LUMO_REALTIME {
    if (count > kMidiRecords - gathered) count = kMidiRecords - gathered;
    if (count <= 0) return;
    std::memcpy(kept + gathered, records,
                sizeof(MidiEventRecord) * static_cast<std::size_t>(count));
    gathered += count;
  };
  const std::int32_t source = midiSource.get();
  if (source == kRowSourceControl) {
    store.claim(mIndex, keep);
    return gathered;
  }
  store.clearPending(mIndex);
  if (source == kRowSourceClient) mClientMidi.take(keep);
  return gathered;
}

void CRow::deliverPieceMidi(int gathered, int first, int n, int frames) LUMO_REALTIME {
  const MidiEventRecord* kept = mBlockMidi.get();
  MidiEventRecord* piece = mPieceMidi.get();
  const bool firstPiece = first == 0;
  const bool lastPiece = first + n >= frames;
  int count = 0;
  for (int i = 0; i < gathered; ++i) {
    const std::int32_t at = kept[i].deltaFrames;
    const bool inside = (at >= first || firstPiece) && (at < first + n || lastPiece);
    if (!inside) continue;
    MidiEventRecord record = kept[i];
    std::int32_t delta = at < first ? 0 : at - first;
    if (delta > n - 1) delta = n - 1;
    record.deltaFrames = delta;
    piece[count++] = record;
  }
  // A plug-in forgets its events with the block they came before: a piece without any needs
  // no list.
  if (count > 0) mPlugin->ProcessEvents(piece, static_cast<std::uint32_t>(count));
}

void CRow::runInPieces(float** in, float** out, int rowIn, int rowOut, int frames, int piece,
                       CControlMidiStore& store) LUMO_REALTIME {
  // A null channel stays null (the plug-in is fed its silent buffers there).
  const int gathered = gatherMidi(store);
  float* pieceIn[2];
  float* pieceOut[2];
  for (int done = 0; done < frames; done += piece) {
    const int n = frames - done < piece ? frames - done : piece;
    if (gathered > 0) deliverPieceMidi(gathered, done, n, frames);
    for (int c = 0; c < rowIn; ++c) pieceIn[c] = in[c] ? in[c] + done : nullptr;
    for (int c = 0; c < rowOut; ++c) pieceOut[c] = out[c] ? out[c] + done : nullptr;
    mPlugin->Process(pieceIn, pieceOut, rowIn, rowOut, n);
  }
}

}  // namespace control
