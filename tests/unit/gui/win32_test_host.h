// What the windowed Windows tests share: one captionless host window on the virtual display
// (shown without activation: without a window manager wine waits for one whenever a captioned
// window hides), the message pump, and the process's GDI object count.
#pragma once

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

}  // namespace guitest
