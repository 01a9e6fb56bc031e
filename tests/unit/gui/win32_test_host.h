// What the windowed Windows tests share: one captionless host window on the virtual display
// (shown without activation: without a window manager wine waits for one whenever a captioned
// window hides), the message pump, and the process's GDI object count.
#pragma once

#include <cstdint>
#include <functional>

namespace guitest {

// The host window, made on first use on the calling (main) thread. An HWND.
void* hostWindow();
// Dispatches this thread's messages for about ms milliseconds.
void pump(int ms);
// Pumps until done() or timeoutMs; answers done().
bool waitFor(const std::function<bool()>& done, int timeoutMs);
// GDI objects the process holds now.
unsigned long gdiObjects();
// The visible top-level window of the class (a popup menu "#32768", a dialog "#32770"), or
// null. An HWND.
void* visibleWindowOfClass(const char* className);

// While it exists, runs action once with the first visible top-level window of the class that
// shows: from a thread timer, which the modal loops of popup menus and dialogs dispatch too.
// One at a time.
class CWhenShown {
 public:
  CWhenShown(const char* className, std::function<void(void* window)> action);
  ~CWhenShown();
  CWhenShown(const CWhenShown&) = delete;
  CWhenShown& operator=(const CWhenShown&) = delete;
  bool fired() const { return mFired; }
  static void check();  // the timer's work

 private:
  const char* mClassName;
  std::function<void(void*)> mAction;
  bool mFired = false;
  std::uintptr_t mTimer = 0;
};

}  // namespace guitest
