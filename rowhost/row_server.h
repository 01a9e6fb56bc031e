// CRowServer: the row host's side of one Control row. It loads the row's plug-in into this
// process with CHostedPlugin, processes each block on a thread of its own when the Control wakes
// it, and answers the Control's other calls, which arrive as messages, on the main thread (the
// thread that also shows the plug-in's editor).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "hosting/hosted_owner.h"
#include "hosting/hosted_plugin.h"
#include "hosting/row_channel.h"
#include "platform/spin_lock.h"

class CRowServer final : public CHostedOwner {
 public:
  explicit CRowServer(rowchannel::CRowChannel& channel);
  ~CRowServer();
  CRowServer(const CRowServer&) = delete;
  CRowServer& operator=(const CRowServer&) = delete;

  // Main thread: serves until the Control says quit, goes away, or breaks the channel. The
  // process's exit code: 0 after quit, 1 otherwise.
  int Run();

  // CHostedOwner, as the plug-in reports to us.
  void hostedParameterChanged(int row, int parameter, float value) LUMO_REALTIME override;
  void hostedParameterGesture(int row, int parameter, bool begin) override;
  void editorStateChanged(int row, int open) override;
  double hostedSampleRate() override;

 private:
  // The host of the block that runs now, as the Control wrote it with the block: the plug-in's
  // questions about the block are answered from the host's answers for this very block. Outside
  // a block the plug-in is answered 0 (the Control's host is in another process, and asking it
  // would wait on that process).
  class CBlockHost final : public CHostedTransport {
   public:
    // Processing thread, before the block: takes the Control's answers, checked.
    void Take(const rowchannel::BlockHost& shared) LUMO_REALTIME;
    vst::intptr askHost(vst::int32 opcode, vst::intptr value) LUMO_REALTIME override;

   private:
    vst::VstTimeInfo mTime{};
    bool mTimeGiven = false;
    vst::intptr mProcessLevel = 0;
    vst::intptr mAutomationState = 0;
  };

  void ProcessingLoop();
  void ProcessBlock(std::uint32_t request);
  // Applies the parameter changes the Control queued; wait says whether to wait for the other
  // thread when it is applying them right now.
  void ApplyParams(bool wait);
  // Handles one request and sends its reply; false after quit.
  bool Handle(const rowchannel::Message& message);
  void Reply(const rowchannel::Message& request, const void* payload, std::uint32_t size);
  void SendEvent(std::uint32_t type, const void* payload, std::uint32_t size);
  void SendAutomation(int parameter, float value);
  void SendGesture(int parameter, bool begin);

  // Keeps the processing thread away from the plug-in while it lives (main thread).
  class CPluginClosed {
   public:
    explicit CPluginClosed(CRowServer& server);
    ~CPluginClosed();
    CPluginClosed(const CPluginClosed&) = delete;
    CPluginClosed& operator=(const CPluginClosed&) = delete;

   private:
    CRowServer& mServer;
  };

  rowchannel::CRowChannel& mChannel;
  std::unique_ptr<CHostedPlugin> mPlugin;
  std::thread mProcessing;
  std::atomic<bool> mQuit{false};
  std::atomic<bool> mPluginClosed{false};  // main thread: the plug-in is changing
  std::atomic<bool> mInBlock{false};       // processing thread: a block runs
  std::atomic<float> mRate{44100.0f};
  std::mutex mSendLock;  // the outgoing ring has one writer at a time
  platform::CSpinLock mParamLock;
  rowchannel::ParamChange mParamScratch[2][rowchannel::kParamQueueSize];
  // The processing thread's automation count for the block it runs.
  std::atomic<std::uint32_t> mBlockAutomation{0};
  // Processing thread: a gesture came during the block, so the block's automation (what was kept
  // before it, and all that follows) goes as messages, in order with the gestures.
  bool mBlockByMessage = false;
  CBlockHost mBlockHost;
};

// The row host's user-interface work between messages: the editor windows' events and idle.
void PumpUserInterface();
// Called once at start: how the process ends when the plug-in faults.
void PrepareForPluginFaults();
