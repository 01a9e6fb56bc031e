/*
 * Starts a child process, follows it to its end and can end it by force; a separate watch follows
 * a process known only by its id. Start quotes the arguments into one command line and keeps the
 * process handle. Poll turns that handle's state into an ending and an exit code, and both the
 * timed wait and Kill go through it. Reset kills a child that still runs, so a new Start or the
 * destructor ends the previous child.
 */
#include <windows.h>

#include "platform/child_process.h"

namespace platform {

namespace {

// One argument in the quoting that the C runtime's command-line parser undoes.
void appendQuoted(std::string& line, const std::string& arg) {
  line += '"';
  std::size_t slashes = 0;
  for (char c : arg) {
    // Backslashes are held back until the next character shows their meaning: literal before an
    // ordinary one, doubled plus one more before a quote, so a\"b goes out as a\\\"b.
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"')
      line.append(slashes * 2 + 1, '\\');
    else
      line.append(slashes, '\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, '\\');
  line += '"';
}

std::string systemMessage(DWORD code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof(text) - 1, nullptr);
  return text;
}

}  // namespace

CChildProcess::~CChildProcess() {
  Reset();
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          std::string* error) {
  Reset();
  std::string line;
  appendQuoted(line, program);
  for (const std::string& arg : args) {
    line += ' ';
    appendQuoted(line, arg);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // No console window for a console program started from a windowed host.
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info)) {
    // Reset has left mStarted false, so Poll reports kUnknown after a failed start.
    if (error) *error = systemMessage(GetLastError());
    return false;
  }
  // Only the process handle is needed for waiting and for the exit code.
  CloseHandle(info.hThread);
  mHandle = info.hProcess;
  mPid = static_cast<long>(info.dwProcessId);
  mStarted = true;
  mEnding = ProcessEnding::kRunning;
  mCode = 0;
  return true;
}

ProcessEnding CChildProcess::Poll(int* code) {
  if (mStarted && mEnding == ProcessEnding::kRunning && mHandle) {
    if (WaitForSingleObject(static_cast<HANDLE>(mHandle), 0) == WAIT_OBJECT_0) {
      DWORD status = 0;
      GetExitCodeProcess(static_cast<HANDLE>(mHandle), &status);
      mCode = static_cast<int>(status);
      // Unhandled exceptions end a process with their status code (0xC0000005 and the like).
      mEnding =
          (status & 0xF0000000u) == 0xC0000000u ? ProcessEnding::kCrashed : ProcessEnding::kExited;
    }
  }
  if (code) *code = mCode;
  return mStarted ? mEnding : ProcessEnding::kUnknown;
}

bool CChildProcess::WaitExitWithDeadline(unsigned timeoutMs) {
  // With no child there is nothing to wait for, which counts as ended.
  if (!mStarted || !mHandle) return true;
  WaitForSingleObject(static_cast<HANDLE>(mHandle), timeoutMs);
  return Poll() != ProcessEnding::kRunning;
}

void CChildProcess::Kill() {
  if (!mStarted || !mHandle || Poll() != ProcessEnding::kRunning) return;
  // The top four bits of this code are 0xC, so Poll takes it for a crash as well.
  TerminateProcess(static_cast<HANDLE>(mHandle), 0xC000013Au);
  WaitForSingleObject(static_cast<HANDLE>(mHandle), 5000);
  Poll();
  mEnding = ProcessEnding::kCrashed;
}

void CChildProcess::Reset() {
  // Kill needs the handle, so it comes before the close.
  Kill();
  if (mHandle) CloseHandle(static_cast<HANDLE>(mHandle));
  mHandle = nullptr;
  mStarted = false;
  mEnding = ProcessEnding::kRunning;
  mCode = 0;
  mPid = 0;
}

unsigned long currentProcessId() {
  return GetCurrentProcessId();
}

CProcessWatch::~CProcessWatch() {
  if (mHandle) CloseHandle(static_cast<HANDLE>(mHandle));
}

bool CProcessWatch::Open(unsigned long pid) {
  if (mHandle) CloseHandle(static_cast<HANDLE>(mHandle));
  mPid = pid;
  // SYNCHRONIZE is the one right that the wait in IsAlive needs.
  mHandle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  return mHandle != nullptr;
}

bool CProcessWatch::IsAlive() {
  if (!mHandle) return false;
  return WaitForSingleObject(static_cast<HANDLE>(mHandle), 0) == WAIT_TIMEOUT;
}

const char* executableSuffix() {
  return ".exe";
}

}  // namespace platform
