/*
 * Drives the Windows GUI tests by polling: the pump dispatches whatever is queued, and the wait
 * helper alternates short pumps with its condition. The popup watcher registers itself in a
 * file-level pointer and starts a thread timer, whose callback finds the watcher through that
 * pointer. The timer only fires while the constructing thread dispatches messages, in the pump or
 * in a modal loop, so a watcher must exist before the call that opens the menu or dialog.
 */
#include <windows.h>

#include <cstdint>

#include "tests/unit/gui/win32_test_host.h"

namespace guitest {

void* hostWindow() {
  static HWND host = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "LumoGuiTestHost";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "LumoGuiTestHost", "", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 900,
                                  640, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    return window;
  }();
  return host;
}

void pump(int ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  // The queue is drained before the deadline is checked, so pump(0) still dispatches what is
  // waiting.
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (GetTickCount64() >= end) break;
    // Sleeps until a message arrives or 2 ms pass, so the deadline is checked often without
    // spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  } while (true);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    pump(2);
  }
  return true;
}

unsigned long gdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return counted;
  // wine answers 0 here; its handle table takes a handle's index (the low word) alone, so the
  // live objects are the indexes that name an object.
  unsigned long live = 0;
  for (std::uintptr_t index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++live;
  return live;
}

void* visibleWindowOfClass(const char* className) {
  for (HWND w = FindWindowExA(nullptr, nullptr, className, nullptr); w;
       w = FindWindowExA(nullptr, w, className, nullptr))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

namespace {
CWhenShown* sWhenShown = nullptr;
void CALLBACK whenShownTimer(HWND, UINT, UINT_PTR, DWORD) {
  CWhenShown::check();
}
}  // namespace

CWhenShown::CWhenShown(const char* className, std::function<void(void*)> action)
    : mClassName(className), mAction(std::move(action)) {
  sWhenShown = this;
  mTimer = SetTimer(nullptr, 0, 10, whenShownTimer);
}

CWhenShown::~CWhenShown() {
  if (mTimer) KillTimer(nullptr, mTimer);
  sWhenShown = nullptr;
}

void CWhenShown::check() {
  CWhenShown* self = sWhenShown;
  if (!self || self->mFired) return;
  void* window = visibleWindowOfClass(self->mClassName);
  if (!window) return;
  // Set before the action runs: the action may dispatch messages itself, and a timer tick arriving
  // then would otherwise run it a second time.
  self->mFired = true;
  self->mAction(window);
}

}  // namespace guitest
