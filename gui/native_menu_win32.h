// What the Windows window needs from the Windows popup menus: the handle behind a menu, the live
// menu behind a handle that a command names, and the bracket around a running popup during which
// a menu that goes away keeps its handle until the popup has ended. UI thread only.
#pragma once

#include "gui/backend.h"

namespace gui {

// The menu's HMENU, null when it has none.
void* nativeMenuHandle(CNativeMenu& menu);
// The live menu whose HMENU is handle; null for a handle no live menu owns.
CNativeMenu* findNativeMenu(void* handle);
// Around TrackPopupMenu: menus deleted inside are ended and their handles destroyed at the end.
void beginMenuTracking();
void endMenuTracking();

}  // namespace gui
