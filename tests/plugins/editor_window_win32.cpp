/*
 * Shows a flat-coloured child window inside the host's window and repaints it from its window
 * procedure. Opening the first window registers the window class and closing the last one
 * unregisters it. A plain counter decides both, so calls must come from one thread and each opened
 * window must be closed through closeEditorWindow.
 */
#include <windows.h>

#include "tests/plugins/editor_window.h"
#include "tests/plugins/fixtures.h"

namespace fixtures {
namespace {

// Each fixture library registers its own class and drops it when its last window closes, so
// that no class outlives the library's code.
const char kClassName[] = "LumoFixtureEditor_" FX_NAME;
int sOpenWindows = 0;

HINSTANCE ownModule() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside it, which yields this library rather than the host's
  // executable. The reference count stays unchanged, so there is nothing to free.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ownModule), &module);
  return module;
}

// COLORREF keeps red in its low byte, so 0x2080C0 is split into 0x20, 0x80 and 0xC0 first.
COLORREF editorColour() {
  return RGB((kEditorColour >> 16) & 0xFF, (kEditorColour >> 8) & 0xFF, kEditorColour & 0xFF);
}

LRESULT CALLBACK editorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH fill = CreateSolidBrush(editorColour());
      FillRect(dc, &client, fill);
      DeleteObject(fill);
      // Painted after the fill, which would cover it; a 320 x 200 client gives an 80 x 50 corner.
      RECT corner{0, 0, client.right / 4, client.bottom / 4};
      FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(window, &paint);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

void* openEditorWindow(void* parent, int width, int height) {
  if (!parent) return nullptr;
  HINSTANCE module = ownModule();
  if (sOpenWindows == 0) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = editorProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
  }
  HWND window = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                static_cast<HWND>(parent), nullptr, module, nullptr);
  if (window) {
    ++sOpenWindows;
  } else if (sOpenWindows == 0) {
    // No close will follow a failed open, so the class registered above is dropped here.
    UnregisterClassA(kClassName, module);
  }
  return window;
}

void resizeEditorWindow(void* window, int width, int height) {
  if (window)
    SetWindowPos(static_cast<HWND>(window), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void closeEditorWindow(void* window) {
  if (!window) return;
  DestroyWindow(static_cast<HWND>(window));
  if (--sOpenWindows == 0) UnregisterClassA(kClassName, ownModule());
}

}  // namespace fixtures
