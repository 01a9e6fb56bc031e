// The editor's window on Windows: a plain child window of the editor's size inside the host's
// window. The toolkit's window replaces it.
#include <windows.h>

#include <cstdio>

#include "framework/gui_editor.h"
#include "framework/host_window.h"

namespace {

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The object's address goes into the name, so each living editor registers a class of its own and
// two instances in one process don't collide. Creation and destruction both build the name here,
// so they must keep getting the same text for the same object.
void classNameOf(const CGUIEditor* editor, char* name, std::size_t size) {
  std::snprintf(name, size, "LumoEditor%p", static_cast<const void*>(editor));
}

HINSTANCE instanceOf(void* moduleInstance) {
  return moduleInstance ? static_cast<HINSTANCE>(moduleInstance) : GetModuleHandleA(nullptr);
}

}  // namespace

bool CGUIEditor::createSystemWindow(void* parentWindow) {
  // A second call keeps the window that is there and reports success.
  if (mSystemWindow) return true;
  char name[64];
  classNameOf(this, name, sizeof(name));
  HINSTANCE instance = instanceOf(getModuleInstance());
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = editorWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = name;
  // Registration fails while a class of this name still exists in the module, which is why every
  // way of giving up the window also unregisters the class.
  if (!RegisterClassExA(&wc)) return false;
  int width = 0, height = 0;
  getSize(&width, &height);
  HWND window =
      CreateWindowExA(0, name, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                      static_cast<HWND>(parentWindow), nullptr, instance, nullptr);
  // Without this the class would stay registered and the next attempt to open would fail at
  // registration.
  if (!window) {
    UnregisterClassA(name, instance);
    return false;
  }
  mSystemWindow = window;
  return true;
}

void CGUIEditor::destroySystemWindow() {
  if (!mSystemWindow) return;
  // The window goes first: Windows refuses to unregister a class that still has a window.
  DestroyWindow(static_cast<HWND>(mSystemWindow));
  mSystemWindow = nullptr;
  char name[64];
  classNameOf(this, name, sizeof(name));
  UnregisterClassA(name, instanceOf(getModuleInstance()));
}

// The plain window has nothing to redraw at another size.
void CGUIEditor::setWindowSize(int, int) {}

void CGUIEditor::requestFullRedraw() {
  // TRUE erases the background as well, which paints the class's black brush.
  if (mSystemWindow) InvalidateRect(static_cast<HWND>(mSystemWindow), nullptr, TRUE);
}

void CGUIEditor::scheduleRedraws(double, int) {}

void CGUIEditor::resizeHostWindows(int width, int height) {
  framework::resizeHostWindowsByHand(mSystemWindow, width, height);
}

bool framework::editorWindowsAvailable() {
  return true;
}
