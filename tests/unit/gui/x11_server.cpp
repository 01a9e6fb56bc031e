/*
 * Runs a private Xvfb for the whole test program. Setup tries display numbers until one is free
 * and the server forked for it reports that same number back through a pipe. Only then does it set
 * DISPLAY and the Xlib error handler, so connections have to be opened after setup. The handler
 * turns X errors into test failures, except on the one display held in a shared atomic pointer.
 * Teardown ends the server and reaps it.
 */
#include "tests/unit/gui/x11_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace x11test {
namespace {

// Servers of other programs may share the abstract socket names without sharing /tmp (and its
// lock files), so a display number is taken only when neither its lock file nor its abstract
// socket is in use.

bool displayInUse(int number) {
  struct stat info {};
  if (stat(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), &info) == 0) return true;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
  // The name starts one byte in: a leading zero byte selects the abstract namespace. The length
  // must end with the name, since further zero bytes would count as part of it.
  std::memcpy(address.sun_path + 1, name.c_str(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const bool inUse = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  close(fd);
  return inUse;
}

std::atomic<Display*> gTolerated{nullptr};

}  // namespace

void tolerateErrors(Display* display) {
  gTolerated = display;
}

void CVirtualServer::SetUp() {
  for (int tries = 0; tries < 20 && mPid < 0; ++tries) {
    // Numbers lie between 300 and 899 and start from the process id, so parallel test programs
    // tend to begin apart. Process 1000 tries 700, then 737.
    int number = 300 + static_cast<int>((getpid() + tries * 37) % 600);
    if (displayInUse(number)) continue;
    if (start(number)) return;
  }
  FAIL() << "no virtual X server";
}
bool CVirtualServer::start(int number) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  mPid = fork();
  if (mPid < 0) return false;
  if (mPid == 0) {
    close(pipeFds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string display = ":" + std::to_string(number);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
           "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end: if the server dies or cannot be run, the read below then
  // meets end of file instead of blocking forever.
  close(pipeFds[1]);
  std::string ready;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') ready += c;  // written once it listens
  close(pipeFds[0]);
  if (ready != std::to_string(number)) {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
    // Back to -1, the condition on which SetUp goes on to the next number.
    mPid = -1;
    return false;
  }
  setenv("DISPLAY", (":" + ready).c_str(), 1);
  unsetenv("LUMO_HEADLESS_EDITOR");
  // Replaces Xlib's default handler, which would end the process on the first protocol error.
  XSetErrorHandler([](Display* d, XErrorEvent* e) {
    if (d == gTolerated.load()) return 0;
    ADD_FAILURE() << "X error " << int(e->error_code) << " request " << int(e->request_code)
                  << " resource " << e->resourceid;
    return 0;
  });
  return true;
}

void CVirtualServer::TearDown() {
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
}

}  // namespace x11test
