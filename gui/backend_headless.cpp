// The native back end's factories: the headless window over a cairo back buffer, and its
// scripted popup menus.
#include "gui/native_window_headless.h"
#include "gui/surface_cairo.h"

namespace gui {

std::unique_ptr<CSurface> createHeadlessSurface() {
  return std::unique_ptr<CSurface>(new CCairoSurface());
}

std::unique_ptr<CNativeWindow> createNativeWindow(void*) {
  return std::unique_ptr<CNativeWindow>(new CHeadlessWindow());
}

std::unique_ptr<CNativeMenu> createNativeMenu() {
  return std::unique_ptr<CNativeMenu>(new CHeadlessMenu());
}

}  // namespace gui
