// CRow: the row's plug-in changing on the UI thread, and the audio path's rarer branches.
#include "control/row.h"

#include <algorithm>
#include <new>

namespace control {

void CRow::attach(int index, std::unique_ptr<CHostedPlugin> plugin) {
  CRowClosed closed(mGuard);
  mIndex = index;
  mPlugin = std::move(plugin);
  cacheState();
}

void CRow::destroy() {
  if (!mPlugin) return;
  mGuard.close();
  mRunning = false;
  mPlugin.reset();
}

void CRow::cacheState() {
  mRunning = mPlugin && mPlugin->IsLoaded() && mPlugin->IsRunning();
  mBlockSize = mPlugin ? mPlugin->GetBlockSize() : 0;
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
  cacheState();
  return code;
}

void CRow::unload(CControlMidiStore& store) {
  CRowClosed closed(mGuard);
  mPlugin->Unload();
  loaded.set(0);
  resetSlots();
  store.clearPending(mIndex);
  mClientMidi.clear();
  cacheState();
}

void CRow::switchTo(bool suspended, bool switchPlugin) {
  CRowClosed closed(mGuard);
  mClientMidi.clear();
  if (switchPlugin) {
    if (suspended && mPlugin->IsRunning()) {
      mPlugin->Suspend();
    } else if (!suspended && mPlugin->IsLoaded() && !mPlugin->IsRunning()) {
      mPlugin->Resume();
    }
  }
  cacheState();
}

void CRow::setBlockSize(int frames) {
  CRowClosed closed(mGuard);
  mPlugin->SetBlockSize(frames);
  cacheState();
}

void CRow::setSampleRate(float rate) {
  CRowClosed closed(mGuard);
  mPlugin->SetSampleRate(rate);
  cacheState();
}

std::int32_t CRow::readLatencyAndTail() {
  CHostedPlugin& plugin = *mPlugin;
  const bool present = plugin.IsLoaded();
  mTail.set(present ? plugin.GetTailSize() : 0);
  const std::int32_t latency = present ? std::max<std::int32_t>(plugin.GetInitialDelay(), 0) : 0;
  return latency;
}

std::int32_t CRow::currentLatency() LUMO_REALTIME {
  CRowReading reading(mGuard);
  if (!reading.inside() || !mPlugin->IsLoaded()) return 0;
  return mPlugin->GetInitialDelay();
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

void CRow::passExtraChannels(float** in, float** out, int numIn, int numOut,
                             int frames) LUMO_REALTIME {
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
  for (int c = 2; c < numOut; ++c) {
    if (!out[c]) continue;
    if (c < numIn && in[c]) {
      if (out[c] != in[c]) std::memcpy(out[c], in[c], bytes);
    } else {
      std::memset(out[c], 0, bytes);
    }
  }
}

void CRow::runInPieces(float** in, float** out, int rowIn, int rowOut, int frames) LUMO_REALTIME {
  // A null channel stays null (the plug-in is fed its silent buffers there).
  const int piece = mBlockSize;
  float* pieceIn[2];
  float* pieceOut[2];
  for (int done = 0; done < frames; done += piece) {
    const int n = frames - done < piece ? frames - done : piece;
    for (int c = 0; c < rowIn; ++c) pieceIn[c] = in[c] ? in[c] + done : nullptr;
    for (int c = 0; c < rowOut; ++c) pieceOut[c] = out[c] ? out[c] + done : nullptr;
    mPlugin->Process(pieceIn, pieceOut, rowIn, rowOut, n);
  }
}

}  // namespace control
