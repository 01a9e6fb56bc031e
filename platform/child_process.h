// Starting a program of ours as a child process, watching whether it still runs and how it ended,
// and ending it. Never on the audio path.
#pragma once

#include <string>
#include <vector>

namespace platform {

// How a process ended, as far as the system tells.
enum class ProcessEnding {
  kRunning,  // still running
  kExited,   // returned from main or called exit; the code is its exit status
  kCrashed,  // ended by a signal or an unhandled exception; the code is the signal or status
  kUnknown,  // gone, without a status we could read (someone else collected it)
};

class CChildProcess {
 public:
  CChildProcess() = default;
  // Ends the process (if it still runs) and collects it.
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // Starts program with args (not including the program itself); false with the system's
  // reason in *error when it cannot start.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             std::string* error = nullptr);
  bool Started() const { return mStarted; }
  // Looks without waiting; once the process ended, the ending stays.
  ProcessEnding Poll(int* code = nullptr);
  // Waits up to timeoutMs for the process to end; true when it has.
  bool WaitExitWithDeadline(unsigned timeoutMs);
  // Ends the process at once (it gets no chance to clean up) and collects it.
  void Kill();
  // Forgets a process that has ended (or kills it first).
  void Reset();

 private:
  bool mStarted = false;
  ProcessEnding mEnding = ProcessEnding::kRunning;
  int mCode = 0;
  long mPid = 0;
  [[maybe_unused]] void* mHandle = nullptr;  // Windows: the process handle
};

// The id of this process.
unsigned long currentProcessId();

// Watches another process by its id (the row host watches the Control that started it). A
// parent watched natively also counts as gone once this process was handed to another parent.
class CProcessWatch {
 public:
  CProcessWatch() = default;
  ~CProcessWatch();
  CProcessWatch(const CProcessWatch&) = delete;
  CProcessWatch& operator=(const CProcessWatch&) = delete;
  bool Open(unsigned long pid);
  // False once the process has ended.
  bool IsAlive();

 private:
  unsigned long mPid = 0;
  [[maybe_unused]] void* mHandle = nullptr;  // Windows: the process handle
  bool mParent = false;
};

// The file name suffix of programs on this system ("" or ".exe").
const char* executableSuffix();

}  // namespace platform
