/*
 * Offers a box to the hook, then to the log file, then to the native box, and stops at the first
 * that takes it.
 */
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/message_box.h"

namespace platform {

void showNativeMessageBox(const char* caption, const char* text);

namespace {
std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
MessageBoxHook& hookSlot() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void setMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> guard(hookMutex());
  hookSlot() = std::move(hook);
}

void showMessageBox(const char* caption, const char* text) {
  if (!caption) caption = "";
  if (!text) text = "";
  // The hook runs from a copy, outside the lock, so it may itself show a box or replace the hook
  // without deadlocking.
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> guard(hookMutex());
    hook = hookSlot();
  }
  if (hook) {
    hook(caption, text);
    return;
  }
  if (const char* log = std::getenv("LUMO_MESSAGEBOX_LOG"); log && *log) {
    // A log that cannot be opened falls through to the native box.
    if (std::FILE* f = std::fopen(log, "ab")) {
      std::fprintf(f, "%s\t%s\n", caption, text);
      std::fclose(f);
      return;
    }
  }
  showNativeMessageBox(caption, text);
}

}  // namespace platform
