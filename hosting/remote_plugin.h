// CRemoteHostedPlugin: a row's hosted plug-in that runs in a process of its own (the row host,
// LumoRowHost beside the deliverables). It has CHostedPlugin's operations, so the Control holds
// it where it would hold an in-process one.
//
// Processing stays inside the caller's call: Process writes the block into the shared segment,
// wakes the row host and waits for the answer up to a deadline, so nothing adds latency. Every
// other operation is a message with a reply, sent from the user-interface thread and waited for
// with a deadline of its own; parameter changes from any thread go through a queue that the audio
// thread never waits on.
//
// When the row host crashes, ends, or misses a deadline, the row passes its audio through from
// that block on (never an old buffer), the owner hears hostedProcessStopped, and GetStopText
// says which plug-in stopped and how. The row keeps its path, name and last state; Load starts a
// new process. A row host that stopped answering costs its deadline once and is then ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "hosting/row_channel.h"
#include "hosting/row_messages.h"
#include "platform/child_process.h"
#include "platform/spin_lock.h"

// Why a row's process stopped.
enum class RowStop : int {
  kNone = 0,      // running, or never started
  kCrashed,       // the process ended without being asked to (a crash, an exit, a kill)
  kNotAnswering,  // a block or a request missed its deadline
};

class CRemoteHostedPlugin : public CHostedPlugin {
 public:
  // Block deadline bounds: a block may take this long before the row counts as stopped.
  static constexpr std::uint32_t kMinBlockDeadlineMicros = 50000;
  static constexpr std::uint32_t kMaxBlockDeadlineMicros = 500000;
  // The first block after a load or resume, when plug-ins often make their buffers.
  static constexpr std::uint32_t kFirstBlockDeadlineMicros = 2000000;

  CRemoteHostedPlugin(int row, CHostedOwner* owner);
  ~CRemoteHostedPlugin() override;

  // Any thread: the row host program for libraries of `bits` (32 or 64), beside the own module:
  // LumoRowHost for this build's word size, LumoRowHost32 or LumoRowHost64 for the other.
  static std::string RowHostPath(int bits = static_cast<int>(sizeof(void*) * 8));
  // Whether that program is there.
  static bool HasRowHost(int bits);
  // UI thread: what the Control's idle calls run for every row in its own process: tells the
  // owners of editor windows closed in their row hosts and of rows whose process stopped.
  static void IdleRemoteRows();

  // ---- UI thread
  // Why the process stopped (kNone while it runs). A block that missed its deadline reads
  // kNotAnswering at once; it becomes kCrashed when the process then ends by itself within a few
  // seconds (a crash report may hold it that long).
  RowStop GetStop() const { return static_cast<RowStop>(mStop.load(std::memory_order_acquire)); }
  // True once the process of a stopped row is gone, and GetStop is final.
  bool IsStopSettled() const { return mStopSettled.load(std::memory_order_acquire); }
  // "NAME crashed." or "NAME stopped answering." (empty while running).
  std::string GetStopText() const;
  // The path given to the last Load.
  const std::string& GetPath() const { return mPath; }
  // Tests and benchmarks: a fixed block deadline instead of the one made from the block length
  // (0 goes back to that).
  void SetBlockDeadline(std::uint32_t micros) { mFixedDeadline = micros; }

  // ---- CHostedPlugin
  bool IsLoaded() LUMO_REALTIME override;
  bool IsRunning() LUMO_REALTIME override;
  int OpenLibrary(const char* path) override;
  void Unload() override;
  int Load(const char* path, bool diagnostics) override;
  vst::AEffect* GetEffect() override { return nullptr; }
  void SetName(const char* text) override;
  bool IsInstrument() override { return (mFlags & kInstrument) != 0; }
  bool ReceivesMidi() LUMO_REALTIME override;
  void SetMidiChannelFilter(std::uint8_t channel) override { mChannelFilter = channel; }

  int OpenEditor(bool recentre) override;
  void SizeEditor(int, int) override {}  // the row host sizes its own window
  void CloseEditor() override;
  bool IsEditorOpen() override { return mEditorOpen; }
  void EditorClosed() override;
  void SetEditorPosition(int x, int y) override;

  std::int32_t GetNumParams() override { return mLoaded ? mParamCount.load() : 0; }
  std::int32_t GetNumPrograms() override { return mLoaded ? mProgramCount : 0; }
  void GetParamNames(HostedParamNameList* list) override;
  void GetProgramNames(HostedProgramNameList* list) override;
  void SetProgram(std::uint32_t index) override;
  std::uint32_t GetProgram() override;
  void SetParameter(std::uint32_t index, float value) LUMO_REALTIME override;
  float GetParameter(std::uint32_t index) override;
  void GetParamLabel(std::uint32_t index, char* text, std::size_t size) override;
  void GetParamDisplay(std::uint32_t index, char* text, std::size_t size) override;

  void Suspend() override;
  void Resume() override;
  void ParameterAutomated(std::int32_t index, float value) override;

  bool HasChunks() override { return mLoaded && (mFlags & kChunks) != 0; }
  std::int32_t GetChunk(void** data, bool preset) override;
  std::int32_t SetChunk(const void* data, std::int32_t size, bool preset) override;

  void SetBlockSize(std::int32_t frames) override;
  void SetSampleRate(float rate) override;
  std::int32_t GetInitialDelay() LUMO_REALTIME override;
  std::int32_t GetTailSize() override;

  void ProcessEvents(const MidiEventRecord* events, std::uint32_t count) LUMO_REALTIME override;
  void Process(float** inputs, float** outputs, std::int32_t inputCount, std::int32_t outputCount,
               std::int32_t frames) LUMO_REALTIME override;

 private:
  enum Flags : std::uint32_t { kMidi = 1, kInstrument = 2, kChunks = 4, kEditor = 8 };

  bool StartProcess(int bits, std::string* error);
  // Ends the row host: asks it to quit, waits a little, then kills it; joins the reader.
  void StopProcess();
  void ReaderLoop();
  void HandleEvent(const rowchannel::Message& message);
  // Marks the row stopped (the first reason wins); any thread, the audio thread too.
  void MarkStopped(RowStop why) LUMO_REALTIME;
  // Sends a request and waits for its reply up to timeoutMs; false (and the row stopped) when
  // none came. A row that already stopped sends nothing.
  bool Call(std::uint32_t type, const rowchannel::CMessageWriter& payload,
            rowchannel::Message* reply, unsigned timeoutMs = kCallDeadlineMs);
  bool Call(std::uint32_t type, rowchannel::Message* reply = nullptr,
            unsigned timeoutMs = kCallDeadlineMs);
  bool Alive() const { return mChannel.IsOpen() && GetStop() == RowStop::kNone; }
  std::uint32_t BlockDeadline(std::int32_t frames) LUMO_REALTIME;
  // Asks the host of the block that runs now (or the owner's own) what the plug-in may ask
  // about it: the time record with every field, the process level and the automation state.
  void AskBlockHost() LUMO_REALTIME;
  // Writes those answers into the exchange for the piece that starts `offset` frames into the
  // block: its time record is the block's, moved on by the frames before it.
  void WriteBlockHost(std::int32_t offset) LUMO_REALTIME;
  // One piece of at most rowchannel::kMaxFrames through the row host; false when it stopped.
  bool ProcessPiece(float** inputs, float** outputs, std::int32_t inputCount,
                    std::int32_t outputCount, std::int32_t frames) LUMO_REALTIME;
  void IdleRow();
  // Audio thread: the block's inputs to its outputs, an output without an input silent.
  static void PassThrough(float* const* inputs, float* const* outputs, std::int32_t inputCount,
                          std::int32_t outputCount, std::int32_t offset,
                          std::int32_t frames) LUMO_REALTIME;

  static constexpr unsigned kCallDeadlineMs = 5000;
  static constexpr unsigned kLoadDeadlineMs = 30000;
  static constexpr unsigned kStartDeadlineMs = 20000;

  rowchannel::CRowChannel mChannel;
  platform::CChildProcess mChild;
  std::mutex mChildLock;  // the child's status: the reader polls it, the UI thread ends it
  std::thread mReader;
  std::atomic<bool> mReaderStop{false};
  std::atomic<bool> mQuitting{false};  // the row host ends because we asked it to

  // The reply mailbox: the UI thread waits, the reader delivers.
  std::mutex mReplyLock;
  std::condition_variable mReplyReady;
  std::uint32_t mWaitingFor = 0;  // the id of the request that waits, 0 when none
  bool mHaveReply = false;
  rowchannel::Message mReply;
  std::uint32_t mNextId = 0;
  std::mutex mCallLock;  // one request at a time

  std::atomic<int> mStop{0};
  std::atomic<bool> mStopTold{false};
  std::atomic<bool> mStopSettled{false};  // the stop's kind is final: the process is gone
  std::atomic<bool> mLoaded{false};
  std::atomic<bool> mRemoteRunning{false};
  std::atomic<std::int32_t> mLatency{0};
  std::atomic<int> mPendingEditorState{-1};  // from the row host, for the next idle
  bool mEditorOpen = false;
  std::string mPath;
  // Written by Load (UI thread), read by the reader thread and the audio thread too.
  std::atomic<std::uint32_t> mFlags{0};
  std::atomic<std::int32_t> mParamCount{0};
  std::int32_t mProgramCount = 0;
  std::uint8_t mChannelFilter = 0;

  // Kept for a row whose process stopped: the last state, names and lists it gave.
  std::vector<std::uint8_t> mChunk;
  std::unique_ptr<HostedParamNameList> mParamNames;
  std::unique_ptr<HostedProgramNameList> mProgramNames;

  // Audio thread.
  std::uint32_t mRequest = 0;
  std::atomic<bool> mFirstBlock{true};  // the UI thread sets it on resume
  std::uint32_t mFixedDeadline = 0;
  std::atomic<float> mDeadlineRate{44100.0f};  // the rate the block deadline is reckoned at
  bool mEventsPending = false;
  // The host's answers for the block being processed.
  vst::VstTimeInfo mBlockTime{};
  bool mBlockTimeGiven = false;
  std::int32_t mBlockLevel = 0;
  std::int32_t mBlockAutomationState = 0;
  platform::CSpinLock mParamLock;  // parameter changes come from several threads
};
