// In a Linux host the editor's window is a child of the host's X11 window; the host resizes its
// own window when asked through audioMasterSizeWindow, and hosts are told of the editor.
#include "gui/host_window.h"

namespace gui {

void resizeHostWindowsByHand(void*, int, int) {}

bool editorsAnnounced() {
  return true;
}

}  // namespace gui
