// CRemoteHostedPlugin: starting and ending the row host, the reader that takes the row host's
// replies and events, loading and the editor. The other requests of the user-interface thread
// are in remote_requests.cpp, processing in remote_process.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hosting/library_bitness.h"
#include "hosting/remote_plugin.h"
#include "platform/module_path.h"
#include "platform/ticks.h"

using namespace rowchannel;

namespace {

constexpr const char* kRowHostName = "LumoRowHost";
// How long the reader waits for a message before it looks at the process again.
constexpr unsigned kReaderWaitMs = 20;
// How long a quitting row host gets before it is killed.
constexpr unsigned kQuitDeadlineMs = 2000;
// How long a row host that stopped answering may take to end by itself before it is ended.
constexpr std::uint32_t kKillGraceMs = 3000;

// Every row in its own process, for the idle calls of the Control's editor.
std::mutex sRowsLock;
std::vector<CRemoteHostedPlugin*> sRows;

}  // namespace

CRemoteHostedPlugin::CRemoteHostedPlugin(int row, CHostedOwner* owner) : CHostedPlugin(row, owner) {
  std::lock_guard<std::mutex> hold(sRowsLock);
  sRows.push_back(this);
}

CRemoteHostedPlugin::~CRemoteHostedPlugin() {
  {
    std::lock_guard<std::mutex> hold(sRowsLock);
    sRows.erase(std::remove(sRows.begin(), sRows.end(), this), sRows.end());
  }
  StopProcess();
}

std::string CRemoteHostedPlugin::RowHostPath(int bits) {
  char own[2048];
  std::string path;
  if (platform::getOwnModulePath(own, sizeof(own)) > 0) {
    path = own;
    const std::size_t slash = path.find_last_of("/\\");
    path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }
  // The row host of this build's word size has the plain name; the other one says its size.
  std::string name = kRowHostName;
  if (bits != hosting::ownBitness()) name += bits == 32 ? "32" : "64";
  return path + name + platform::executableSuffix();
}

bool CRemoteHostedPlugin::HasRowHost(int bits) {
  std::FILE* file = std::fopen(RowHostPath(bits).c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

bool CRemoteHostedPlugin::StartProcess(int bits, std::string* error) {
  StopProcess();
  mStop.store(static_cast<int>(RowStop::kNone), std::memory_order_release);
  mStopTold.store(false, std::memory_order_relaxed);
  mStopSettled.store(false, std::memory_order_relaxed);
  mQuitting.store(false, std::memory_order_release);
  if (!mChannel.Create()) {
    *error = "The row's shared memory could not be made.";
    return false;
  }
  const std::string program = RowHostPath(bits);
  std::string reason;
  bool started = false;
  {
    std::lock_guard<std::mutex> hold(mChildLock);
    started = mChild.Start(program, {"--segment", mChannel.Name()}, &reason);
  }
  if (!started) {
    *error = program + " could not be started: " + reason;
    mChannel.Close();
    return false;
  }
  if (!mChannel.WaitAttachedWithDeadline(kStartDeadlineMs)) {
    *error = program + " did not start its row.";
    std::lock_guard<std::mutex> hold(mChildLock);
    mChild.Kill();
    mChild.Reset();
    mChannel.Close();
    return false;
  }
  mChannel.Unlink();
  mRequest = mChannel.Shared()->block.answer.load(std::memory_order_relaxed);
  mChannel.Shared()->block.request.store(mRequest, std::memory_order_relaxed);
  mFirstBlock.store(true, std::memory_order_relaxed);
  mEventsPending = false;
  mReaderStop.store(false, std::memory_order_relaxed);
  mReader = std::thread([this] { ReaderLoop(); });
  return true;
}

void CRemoteHostedPlugin::StopProcess() {
  mLoaded.store(false, std::memory_order_release);
  mRemoteRunning.store(false, std::memory_order_release);
  mQuitting.store(true, std::memory_order_release);
  // A row host that answers is asked to quit; one that crashed or stopped answering is ended.
  const bool asked = mChannel.IsOpen() && Alive() && Call(kQuit, nullptr, kQuitDeadlineMs);
  {
    std::lock_guard<std::mutex> hold(mChildLock);
    if (mChild.Started() && (!asked || !mChild.WaitExitWithDeadline(kQuitDeadlineMs))) {
      mChild.Kill();
    }
  }
  mReaderStop.store(true, std::memory_order_release);
  if (mReader.joinable()) mReader.join();
  {
    std::lock_guard<std::mutex> hold(mChildLock);
    mChild.Reset();
  }
  mChannel.Close();
}

void CRemoteHostedPlugin::MarkStopped(RowStop why) LUMO_REALTIME {
  int none = static_cast<int>(RowStop::kNone);
  mStop.compare_exchange_strong(none, static_cast<int>(why), std::memory_order_acq_rel);
}

std::string CRemoteHostedPlugin::GetStopText() const {
  std::string name = const_cast<CRemoteHostedPlugin*>(this)->GetName();
  if (name.empty()) name = "The plug-in";
  switch (GetStop()) {
    case RowStop::kCrashed: return name + " crashed.";
    case RowStop::kNotAnswering: return name + " stopped answering.";
    case RowStop::kNone: break;
  }
  return std::string();
}

void CRemoteHostedPlugin::ReaderLoop() {
  std::uint32_t stoppedAt = 0;
  bool stopSeen = false;
  bool killed = false;
  while (!mReaderStop.load(std::memory_order_acquire)) {
    Message message;
    bool broken = false;
    if (mChannel.Receive(&message, kReaderWaitMs, &broken)) {
      if (message.id != 0) {
        std::lock_guard<std::mutex> hold(mReplyLock);
        if (message.id == mWaitingFor) {
          mReply = std::move(message);
          mHaveReply = true;
          mReplyReady.notify_all();
        }
      } else {
        HandleEvent(message);
      }
      continue;
    }
    if (broken) MarkStopped(RowStop::kNotAnswering);
    {
      std::lock_guard<std::mutex> hold(mChildLock);
      const platform::ProcessEnding ending = mChild.Poll();
      if (ending != platform::ProcessEnding::kRunning) {
        if (!mQuitting.load(std::memory_order_acquire) && !killed) {
          // A process that ends by itself crashed, even when a block missed its deadline
          // first (a crash report or debugger may hold it a while before it ends).
          int late = static_cast<int>(RowStop::kNotAnswering);
          if (!mStop.compare_exchange_strong(late, static_cast<int>(RowStop::kCrashed),
                                             std::memory_order_acq_rel)) {
            MarkStopped(RowStop::kCrashed);
          }
        }
        mStopSettled.store(true, std::memory_order_release);
      } else if (GetStop() != RowStop::kNone) {
        // Stopped answering (or broke the channel): nothing it does is used any more. It gets
        // a moment to end by itself, which tells a crash from a hang, then it is ended.
        if (!stopSeen) {
          stopSeen = true;
          stoppedAt = platform::tickMs();
        }
        if (platform::tickMs() - stoppedAt >= kKillGraceMs) {
          mChild.Kill();
          killed = true;
          mStopSettled.store(true, std::memory_order_release);
        }
      }
    }
    if (GetStop() != RowStop::kNone) {
      // Whoever waits for a reply hears it now rather than at its deadline.
      std::lock_guard<std::mutex> hold(mReplyLock);
      mReplyReady.notify_all();
    }
  }
}

void CRemoteHostedPlugin::HandleEvent(const Message& message) {
  CMessageReader in(message.payload);
  switch (message.type) {
    case kAutomate: {
      const std::int32_t index = in.I32();
      const float value = in.F32();
      if (in.Ok() && index >= 0 && index < mParamCount) ParameterAutomated(index, value);
      break;
    }
    case kEditorState: {
      const std::int32_t open = in.I32();
      if (in.Ok()) mPendingEditorState.store(open ? 1 : 0, std::memory_order_release);
      break;
    }
    case kLatency: {
      const std::int32_t delay = in.I32();
      if (in.Ok()) mLatency.store(std::max(delay, 0), std::memory_order_relaxed);
      break;
    }
    case kGesture: {
      // In the order the plug-in made it, among its automation messages.
      const std::int32_t index = in.I32();
      const std::uint32_t begin = in.U32();
      if (in.Ok() && index >= 0 && index < mParamCount && begin <= 1u)
        ParameterGesture(index, begin != 0);
      break;
    }
    default:
      // Events of later versions: nothing here uses them.
      break;
  }
}

bool CRemoteHostedPlugin::Call(std::uint32_t type, const CMessageWriter& payload, Message* reply,
                               unsigned timeoutMs) {
  std::lock_guard<std::mutex> one(mCallLock);
  if (!Alive()) return false;
  std::uint32_t id = 0;
  {
    std::lock_guard<std::mutex> hold(mReplyLock);
    if (++mNextId == 0) ++mNextId;
    id = mNextId;
    mWaitingFor = id;
    mHaveReply = false;
  }
  bool answered = false;
  if (mChannel.Send(type, id, payload.Data().data(), payload.Size(), timeoutMs)) {
    std::unique_lock<std::mutex> hold(mReplyLock);
    answered = mReplyReady.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      return mHaveReply || GetStop() != RowStop::kNone;
    }) && mHaveReply;
    if (answered && reply) *reply = std::move(mReply);
    mWaitingFor = 0;
    mHaveReply = false;
  }
  if (!answered) MarkStopped(RowStop::kNotAnswering);
  return answered && GetStop() == RowStop::kNone;
}

bool CRemoteHostedPlugin::Call(std::uint32_t type, Message* reply, unsigned timeoutMs) {
  return Call(type, CMessageWriter(), reply, timeoutMs);
}

// ---- loading

bool CRemoteHostedPlugin::IsLoaded() LUMO_REALTIME {
  return mLoaded.load(std::memory_order_acquire);
}

bool CRemoteHostedPlugin::IsRunning() LUMO_REALTIME {
  return mLoaded.load(std::memory_order_acquire) && mRemoteRunning.load(std::memory_order_acquire);
}

int CRemoteHostedPlugin::OpenLibrary(const char*) {
  // The library is opened by the row host, never in this process.
  return kHostedLibraryFailed;
}

void CRemoteHostedPlugin::Unload() {
  if (mEditorOpen) CloseEditor();
  StopProcess();
  mFlags = 0;
  mParamCount = 0;
  mProgramCount = 0;
  mLatency.store(0, std::memory_order_relaxed);
  SetChannelFacts(0, 0, 0, 0, 0, 0);
}

int CRemoteHostedPlugin::Load(const char* path, bool diagnostics) {
  Unload();
  mPath = path ? path : "";
  mChunk.clear();
  mParamNames.reset();
  mProgramNames.reset();
  SetLibraryError(std::string());
  // A library of the other word size runs in the row host of its size, where there is one.
  int bits = hosting::libraryBitness(mPath.c_str());
  if (bits == 0 || !HasRowHost(bits)) bits = hosting::ownBitness();
  std::string error;
  if (!StartProcess(bits, &error)) {
    SetLibraryError(error);
    return kHostedLibraryFailed;
  }
  CMessageWriter w;
  w.Text(mPath);
  w.U32(diagnostics ? 1u : 0u);
  mDeadlineRate.store(GetSampleRate(), std::memory_order_relaxed);
  w.F32(GetSampleRate());
  w.I32(GetBlockSize());
  w.Text(GetName());
  Message reply;
  if (!Call(kLoad, w, &reply, kLoadDeadlineMs)) {
    SetLibraryError(GetStopText());
    StopProcess();
    return kHostedLibraryFailed;
  }
  CMessageReader in(reply.payload);
  const std::int32_t code = in.I32();
  const std::string libraryError = in.Text();
  const std::uint32_t flags = in.U32();
  const std::int32_t params = in.I32();
  const std::int32_t programs = in.I32();
  std::int32_t facts[6];
  for (std::int32_t& fact : facts) fact = in.I32();
  const std::int32_t latency = in.I32();
  in.I32();  // the unique id
  const bool running = in.U32() != 0;
  if (!in.Ok() || code < 0 || code > kHostedBadChannels || params < 0 || programs < 0) {
    SetLibraryError("The row host gave a damaged answer.");
    StopProcess();
    return kHostedLibraryFailed;
  }
  SetLibraryError(libraryError);
  if (code != kHostedOk) {
    StopProcess();
    return code;
  }
  mFlags = flags;
  mParamCount = params;
  mProgramCount = programs;
  SetChannelFacts(facts[0], facts[1], facts[2], facts[3], facts[4], facts[5]);
  mLatency.store(std::max(latency, 0), std::memory_order_relaxed);
  mRemoteRunning.store(running, std::memory_order_release);
  mLoaded.store(true, std::memory_order_release);
  return kHostedOk;
}

void CRemoteHostedPlugin::SetName(const char* text) {
  CHostedPlugin::SetName(text);
  if (!Alive()) return;
  CMessageWriter w;
  w.Text(GetName());
  Call(kSetName, w, nullptr);
}

bool CRemoteHostedPlugin::ReceivesMidi() LUMO_REALTIME {
  return mLoaded.load(std::memory_order_acquire) && (mFlags & kMidi) != 0;
}

// ---- the editor, shown by the row host in a top-level window of its own

int CRemoteHostedPlugin::OpenEditor(bool recentre) {
  if (mEditorOpen) return kHostedOk;
  CHostedOwner* owner = GetOwner();
  if (!IsLoaded() || !Alive()) {
    if (owner) owner->editorStateChanged(GetRow(), 0);
    return kHostedNotLoaded;
  }
  if ((mFlags & kEditor) == 0) {
    if (owner) owner->editorStateChanged(GetRow(), 0);
    return kHostedNoEditor;
  }
  CMessageWriter w;
  w.U32(recentre ? 1u : 0u);
  Message reply;
  std::int32_t code = kHostedNotLoaded;
  if (Call(kOpenEditor, w, &reply)) {
    CMessageReader in(reply.payload);
    code = in.I32();
    if (!in.Ok()) code = kHostedNotLoaded;
  }
  // The row host's own notices of this change have arrived before its reply.
  mPendingEditorState.store(-1, std::memory_order_release);
  mEditorOpen = code == kHostedOk;
  if (owner) owner->editorStateChanged(GetRow(), mEditorOpen ? 1 : 0);
  return code;
}

void CRemoteHostedPlugin::CloseEditor() {
  if (mEditorOpen && Alive()) Call(kCloseEditor);
  mPendingEditorState.store(-1, std::memory_order_release);
  mEditorOpen = false;
  if (CHostedOwner* owner = GetOwner()) owner->editorStateChanged(GetRow(), 0);
}

void CRemoteHostedPlugin::EditorClosed() {
  mEditorOpen = false;
  if (CHostedOwner* owner = GetOwner()) owner->editorStateChanged(GetRow(), 0);
}

void CRemoteHostedPlugin::SetEditorPosition(int x, int y) {
  if (!Alive()) return;
  CMessageWriter w;
  w.I32(x);
  w.I32(y);
  Call(kSetEditorPosition, w, nullptr);
}

void CRemoteHostedPlugin::IdleRow() {
  const int state = mPendingEditorState.exchange(-1, std::memory_order_acq_rel);
  if (state == 0 && mEditorOpen) EditorClosed();
  // The owner hears of a stop once its kind is known (the process ended or was ended).
  if (GetStop() != RowStop::kNone && mStopSettled.load(std::memory_order_acquire) &&
      !mStopTold.exchange(true, std::memory_order_acq_rel)) {
    // A window of a process that is gone is gone too.
    if (mEditorOpen) EditorClosed();
    if (CHostedOwner* owner = GetOwner()) owner->hostedProcessStopped(GetRow());
  }
}

void CRemoteHostedPlugin::IdleRemoteRows() {
  std::vector<CRemoteHostedPlugin*> rows;
  {
    std::lock_guard<std::mutex> hold(sRowsLock);
    rows = sRows;
  }
  // UI thread: rows are created and destroyed on this thread, so none goes away meanwhile.
  for (CRemoteHostedPlugin* row : rows) row->IdleRow();
}
