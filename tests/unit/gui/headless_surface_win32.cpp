// The core tests on Windows run the headless window over the real GDI back buffer: a memory DC
// with a bitmap compatible with the screen, drawn by the Windows back end. No window is made.
#include <windows.h>

#include "gui/native_window_headless.h"
#include "gui/surface_win32.h"

namespace gui {

std::unique_ptr<CSurface> createHeadlessSurface() {
  // Both live as long as the program.
  static CAlphaBlendLibrary blend;
  static HDC screen = GetDC(nullptr);
  return createGdiSurface(screen, 1, 1, blend.function());
}

}  // namespace gui
