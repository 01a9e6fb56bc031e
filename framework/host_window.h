// Resizing a host's windows by hand, for hosts that do not resize their editor frame when asked
// (Windows only; elsewhere there are no editor windows).
#pragma once

namespace framework {

// Starting at the editor's own window, resizes each window up the parent chain so that the
// editor gets width x height: each window is given the editor's size plus the frame the window
// above it added to it. The walk stops at a window without parent, below an MDI client area, at
// a parent whose frame is exactly a dialog frame (resized too), or at a frame wider than 98 or
// taller than 97 pixels (a window that is no editor frame). Position, Z order and activation
// are kept.
void resizeHostWindowsByHand(void* editorWindow, int width, int height);

}  // namespace framework
