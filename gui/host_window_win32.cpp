/*
 * Fits the host's windows around a resized editor by walking up the parent chain, measuring how
 * much larger each parent is than its child and keeping that difference at the new size.
 */
#include <windows.h>

#include <cstring>

#include "gui/host_window.h"

namespace gui {

void resizeHostWindowsByHand(void* editorWindow, int width, int height) {
  HWND current = static_cast<HWND>(editorWindow);
  if (!current) return;
  const int frame = GetSystemMetrics(SM_CYDLGFRAME);
  // These flags make SetWindowPos ignore the null window and the 0, 0 position passed below.
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  int extraWidth = 0, extraHeight = 0;
  auto resize = [&](HWND window) {
    SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight, flags);
  };
  // A parent chain is short; the bound only guards against a host's odd window tree.
  for (int depth = 0; depth < 64; ++depth) {
    HWND parent = GetParent(current);
    if (!parent) {
      resize(current);
      return;
    }
    char className[32] = {};
    GetClassNameA(parent, className, sizeof(className));
    if (std::strstr(className, "MDIClient") || std::strstr(className, "MDIclient") ||
        std::strstr(className, "mdiclient")) {
      resize(current);
      return;
    }
    // Both rectangles are read before the child is resized. A 400-wide child in a 416-wide parent
    // gives 16; measured after growing the child to 500 it would be -84.
    RECT own{}, outer{};
    GetWindowRect(current, &own);
    GetWindowRect(parent, &outer);
    resize(current);
    extraWidth = (outer.right - outer.left) - (own.right - own.left);
    extraHeight = (outer.bottom - outer.top) - (own.bottom - own.top);
    if (extraWidth == 2 * frame) {
      resize(parent);
      return;
    }
    if (extraWidth > 98 || extraHeight > 97) return;
    current = parent;
  }
}

}  // namespace gui

namespace gui {

bool editorsAnnounced() {
  return true;
}

}  // namespace gui
