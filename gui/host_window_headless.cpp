// The headless window has no host windows around it, and hosts are not told of an editor.
#include "gui/host_window.h"

namespace gui {

void resizeHostWindowsByHand(void*, int, int) {}

bool editorsAnnounced() {
  return false;
}

}  // namespace gui
