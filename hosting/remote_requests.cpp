// CRemoteHostedPlugin: the requests of the user-interface thread for parameters, programs,
// names, switching, rate, block size and state, each a message with a reply and a deadline.
#include <algorithm>
#include <cstring>
#include <string>

#include "hosting/remote_plugin.h"

using namespace rowchannel;

namespace {

// Copies at most size - 1 bytes and ends the text with a zero: "Gain" into a field of 4 becomes
// "Gai". A null field or a size of 0 writes nothing.
void copyText(char* field, std::size_t size, const std::string& text) {
  if (!field || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

// ---- parameters, programs and names

void CRemoteHostedPlugin::GetParamNames(HostedParamNameList* list) {
  if (!list) return;
  // Cleared before the first early return, so a row that is not loaded or never gave its names
  // hands back a count of 0.
  std::memset(list, 0, sizeof(*list));
  if (!IsLoaded()) return;
  Message reply;
  // A failed call is no error here: control falls through to the list kept from an earlier answer.
  if (Alive() && Call(kParamNames, &reply)) {
    CMessageReader in(reply.payload);
    const std::uint32_t count = in.U32();
    const std::uint8_t* names = nullptr;
    const std::uint32_t size = in.Bytes(&names, sizeof(list->name));
    // The table must arrive whole, since the copy below fills every name slot. A reply that fails
    // a check changes nothing in the kept list.
    if (in.Ok() && size == sizeof(list->name) && count <= 256) {
      if (!mParamNames) mParamNames = std::make_unique<HostedParamNameList>();
      mParamNames->count = count;
      std::memcpy(mParamNames->name, names, size);
      // Ends every name whatever the row host sent, so reading one cannot run into the next.
      for (auto& name : mParamNames->name) name[sizeof(name) - 1] = 0;
    }
  }
  if (mParamNames) *list = *mParamNames;
}

// Works as GetParamNames does, with a kept list of its own and a limit of 128 entries.
void CRemoteHostedPlugin::GetProgramNames(HostedProgramNameList* list) {
  if (!list) return;
  std::memset(list, 0, sizeof(*list));
  if (!IsLoaded()) return;
  Message reply;
  if (Alive() && Call(kProgramNames, &reply)) {
    CMessageReader in(reply.payload);
    const std::uint32_t count = in.U32();
    const std::uint8_t* names = nullptr;
    const std::uint32_t size = in.Bytes(&names, sizeof(list->name));
    if (in.Ok() && size == sizeof(list->name) && count <= 128) {
      if (!mProgramNames) mProgramNames = std::make_unique<HostedProgramNameList>();
      mProgramNames->count = count;
      std::memcpy(mProgramNames->name, names, size);
      for (auto& name : mProgramNames->name) name[sizeof(name) - 1] = 0;
    }
  }
  if (mProgramNames) *list = *mProgramNames;
}

void CRemoteHostedPlugin::SetProgram(std::uint32_t index) {
  if (!IsLoaded() || index >= static_cast<std::uint32_t>(mProgramCount)) return;
  CMessageWriter w;
  w.U32(index);
  Call(kSetProgram, w, nullptr);
}

std::uint32_t CRemoteHostedPlugin::GetProgram() {
  Message reply;
  if (!IsLoaded() || !Call(kGetProgram, &reply)) return 0;
  CMessageReader in(reply.payload);
  const std::uint32_t index = in.U32();
  // The answer is held to the range of known programs. A failed call also gives 0, so callers
  // cannot tell it from the first program.
  return in.Ok() && index < static_cast<std::uint32_t>(mProgramCount) ? index : 0;
}

// Sends no message and waits for no reply: the change goes into the shared queue, from which the
// row host takes it.
void CRemoteHostedPlugin::SetParameter(std::uint32_t index, float value) LUMO_REALTIME {
  if (!mLoaded.load(std::memory_order_acquire) ||
      index >= static_cast<std::uint32_t>(mParamCount) ||
      mStop.load(std::memory_order_relaxed) != 0) {
    return;
  }
  // PushParam allows one writer at a time, because it reads the counter and stores it again in
  // separate steps. Without the lock two threads could fill the same slot and lose a change.
  platform::CSpinScope hold(mParamLock);
  mChannel.PushParam(index, value);
}

// Asks by message, while SetParameter uses the queue; nothing on this side orders the two. Every
// failure reads as 0.0.
float CRemoteHostedPlugin::GetParameter(std::uint32_t index) {
  if (!IsLoaded() || index >= static_cast<std::uint32_t>(mParamCount)) return 0.0f;
  CMessageWriter w;
  w.U32(index);
  Message reply;
  if (!Call(kGetParameter, w, &reply)) return 0.0f;
  CMessageReader in(reply.payload);
  const float value = in.F32();
  return in.Ok() ? value : 0.0f;
}

// On any failure the caller's text stays untouched, so it should hold something valid beforehand.
void CRemoteHostedPlugin::GetParamLabel(std::uint32_t index, char* text, std::size_t size) {
  if (!IsLoaded() || index >= static_cast<std::uint32_t>(mParamCount)) return;
  CMessageWriter w;
  w.U32(index);
  Message reply;
  if (!Call(kParamLabel, w, &reply)) return;
  CMessageReader in(reply.payload);
  const std::string answer = in.Text(CHostedPlugin::kTextScratchSize);
  // Passing c_str() cuts the answer at its first zero byte, so nothing behind an embedded zero is
  // copied.
  if (in.Ok()) copyText(text, size, answer.c_str());
}

void CRemoteHostedPlugin::GetParamDisplay(std::uint32_t index, char* text, std::size_t size) {
  if (!IsLoaded() || index >= static_cast<std::uint32_t>(mParamCount)) return;
  CMessageWriter w;
  w.U32(index);
  Message reply;
  if (!Call(kParamDisplay, w, &reply)) return;
  CMessageReader in(reply.payload);
  const std::string answer = in.Text(CHostedPlugin::kTextScratchSize);
  if (in.Ok()) copyText(text, size, answer.c_str());
}

// ---- switching, rate, block size

void CRemoteHostedPlugin::Suspend() {
  if (!IsLoaded()) return;
  // Cleared before the request, so the row reads as not running while the call waits and also when
  // it fails.
  mRemoteRunning.store(false, std::memory_order_release);
  Call(kSuspend);
}

void CRemoteHostedPlugin::Resume() {
  if (!IsLoaded()) return;
  Message reply;
  if (!Call(kResume, &reply)) return;
  CMessageReader in(reply.payload);
  const bool running = in.U32() != 0;
  // Set before the release store below: a thread that sees the row running through an acquire load
  // also sees that its next block gets the long first deadline.
  mFirstBlock.store(true, std::memory_order_relaxed);
  mRemoteRunning.store(in.Ok() && running, std::memory_order_release);
}

void CRemoteHostedPlugin::ParameterAutomated(std::int32_t index, float value) {
  if (CHostedOwner* owner = GetOwner()) owner->hostedParameterChanged(GetRow(), index, value);
}

void CRemoteHostedPlugin::SetBlockSize(std::int32_t frames) {
  CHostedPlugin::SetBlockSize(frames);  // kept here: the next load hears it too
  if (!IsLoaded()) return;
  CMessageWriter w;
  w.I32(frames);
  Call(kSetBlockSize, w, nullptr);
}

void CRemoteHostedPlugin::SetSampleRate(float rate) {
  // Kept even before a load, because BlockDeadline reckons with it: 1024 frames get about 186 ms
  // at 44100 Hz and about 85 ms at 96000 Hz. A rate of 0 or less leaves the last good one in
  // place.
  if (rate > 0.0f) mDeadlineRate.store(rate, std::memory_order_relaxed);
  if (!IsLoaded()) return;
  CMessageWriter w;
  w.F32(rate);
  Call(kSetSampleRate, w, nullptr);
}

// Answers from the value ProcessPiece stores after each processed block, so the audio thread needs
// no request.
std::int32_t CRemoteHostedPlugin::GetInitialDelay() LUMO_REALTIME {
  return mLoaded.load(std::memory_order_acquire) ? mLatency.load(std::memory_order_relaxed) : 0;
}

std::int32_t CRemoteHostedPlugin::GetTailSize() {
  Message reply;
  if (!IsLoaded() || !Call(kTailSize, &reply)) return 0;
  CMessageReader in(reply.payload);
  const std::int32_t tail = in.I32();
  return in.Ok() && tail > 0 ? tail : 0;
}

// ---- state

std::int32_t CRemoteHostedPlugin::GetChunk(void** data, bool preset) {
  if (!data) return 0;
  *data = nullptr;
  if (!IsLoaded()) return 0;
  CMessageWriter w;
  w.U32(preset ? 1u : 0u);
  Message reply;
  // State gets the 30 second deadline of a load instead of the usual 5 seconds.
  if (Call(kGetChunk, w, &reply, kLoadDeadlineMs)) {
    CMessageReader in(reply.payload);
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t size = in.Bytes(&bytes, kMaxMessage);
    if (!in.Ok()) return 0;
    // The caller receives a pointer into mChunk, which this object owns; it holds only until the
    // next GetChunk or SetChunk replaces the bytes.
    mChunk.assign(bytes, bytes + size);
  }
  // A row whose process stopped gives the state it gave (or was given) last.
  if (mChunk.empty()) return 0;
  *data = mChunk.data();
  return static_cast<std::int32_t>(mChunk.size());
}

std::int32_t CRemoteHostedPlugin::SetChunk(const void* data, std::int32_t size, bool preset) {
  // Send refuses payloads above kMaxMessage, so 16 bytes are held back for what travels beside the
  // state, such as the preset word. A size of 0 is accepted.
  if (!IsLoaded() || !data || size < 0 || static_cast<std::uint32_t>(size) > kMaxMessage - 16)
    return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Kept before the call, so GetChunk can still give this state if the process stops while taking
  // it.
  mChunk.assign(bytes, bytes + size);
  CMessageWriter w;
  w.U32(preset ? 1u : 0u);
  w.Bytes(data, static_cast<std::uint32_t>(size));
  Message reply;
  if (!Call(kSetChunk, w, &reply, kLoadDeadlineMs)) return 0;
  CMessageReader in(reply.payload);
  const std::int32_t result = in.I32();
  return in.Ok() ? result : 0;
}
