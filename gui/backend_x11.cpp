// The native back end's factories on Linux. A real host hands effEditOpen an X11 window id and
// gets the X11 window; only the host kit's opt-in (LUMO_HEADLESS_EDITOR=1, then its tagged
// structure as the parent) gets the headless window, which never reads a parent that could be
// a window id. Menus are plain item lists that both windows show.
#include <cstdlib>
#include <cstring>

#include "gui/headless_host.h"
#include "gui/native_window_headless.h"
#include "gui/native_window_x11.h"
#include "gui/surface_cairo.h"

namespace gui {

namespace {

bool headlessOptIn() {
  const char* optIn = std::getenv(kHeadlessEditorVariable);
  return optIn && std::strcmp(optIn, "1") == 0;
}

}  // namespace

std::unique_ptr<CSurface> createHeadlessSurface() {
  return std::unique_ptr<CSurface>(new CCairoSurface());
}

std::unique_ptr<CNativeWindow> createNativeWindow(void*) {
  if (headlessOptIn()) return std::unique_ptr<CNativeWindow>(new CHeadlessWindow());
  return std::unique_ptr<CNativeWindow>(new CX11Window());
}

std::unique_ptr<CNativeMenu> createNativeMenu() {
  return std::unique_ptr<CNativeMenu>(new CHeadlessMenu());
}

}  // namespace gui
