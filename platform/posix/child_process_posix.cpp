/*
 * Starts a child with posix_spawn and follows it with waitpid. Poll is where the child is
 * collected and its ending recorded; WaitExitWithDeadline and Kill build on it, and Start and the
 * destructor go through Reset, which kills before it clears the state. CProcessWatch instead
 * probes a process by its id and collects nothing.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_process.h"

extern char** environ;

namespace platform {

CChildProcess::~CChildProcess() {
  Reset();
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          std::string* error) {
  Reset();
  // The pointers borrow the strings of program and args, which outlive the spawn call; the list
  // must end in a null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int result = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (result != 0) {
    if (error) *error = std::strerror(result);
    return false;
  }
  mPid = pid;
  mStarted = true;
  mEnding = ProcessEnding::kRunning;
  mCode = 0;
  return true;
}

ProcessEnding CChildProcess::Poll(int* code) {
  // Asks only until an ending is recorded: a collected id may be given to another process.
  if (mStarted && mEnding == ProcessEnding::kRunning) {
    int status = 0;
    const pid_t answer = waitpid(static_cast<pid_t>(mPid), &status, WNOHANG);
    if (answer == static_cast<pid_t>(mPid)) {
      if (WIFSIGNALED(status)) {
        mEnding = ProcessEnding::kCrashed;
        mCode = WTERMSIG(status);
      } else {
        mEnding = ProcessEnding::kExited;
        // An exit status of 3 gives kExited with 3; an end by SIGKILL gives kCrashed with 9.
        mCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
      }
    } else if (answer < 0 && errno == ECHILD) {
      // A host that collects every child of its process took ours.
      mEnding = ProcessEnding::kUnknown;
    }
  }
  if (code) *code = mCode;
  return mStarted ? mEnding : ProcessEnding::kUnknown;
}

bool CChildProcess::WaitExitWithDeadline(unsigned timeoutMs) {
  if (!mStarted) return true;
  // Counts rounds of about 1 ms, not clock time; a timeout of 0 polls once and does not sleep.
  for (unsigned waited = 0;; ++waited) {
    if (Poll() != ProcessEnding::kRunning) return true;
    if (waited >= timeoutMs) return false;
    timespec t{0, 1000000L};
    nanosleep(&t, nullptr);
  }
}

void CChildProcess::Kill() {
  // Polling first keeps the signal from going to an id that was already collected.
  if (!mStarted || Poll() != ProcessEnding::kRunning) return;
  kill(static_cast<pid_t>(mPid), SIGKILL);
  // A killed process ends at once; it is collected within a bounded wait all the same.
  if (!WaitExitWithDeadline(5000) || mEnding == ProcessEnding::kRunning) {
    mEnding = ProcessEnding::kUnknown;
  }
}

void CChildProcess::Reset() {
  Kill();
  mStarted = false;
  mEnding = ProcessEnding::kRunning;
  mCode = 0;
  mPid = 0;
}

unsigned long currentProcessId() {
  return static_cast<unsigned long>(getpid());
}

CProcessWatch::~CProcessWatch() = default;

bool CProcessWatch::Open(unsigned long pid) {
  mPid = pid;
  mParent = pid != 0 && static_cast<unsigned long>(getppid()) == pid;
  return pid != 0 && IsAlive();
}

bool CProcessWatch::IsAlive() {
  if (mPid == 0) return false;
  // The parent that started us is gone once we were handed to another.
  if (mParent && static_cast<unsigned long>(getppid()) != mPid) return false;
  // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but may
  // not be signalled by us.
  return kill(static_cast<pid_t>(mPid), 0) == 0 || errno == EPERM;
}

const char* executableSuffix() {
  return "";
}

}  // namespace platform
