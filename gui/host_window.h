// The editor window's place among the host's windows, per system.
#pragma once

namespace gui {

// Starting at the editor's own window, resizes each window up the parent chain so that the
// editor gets width x height: each window is given the editor's size plus the frame the window
// above it added to it. The walk stops at a window without parent, below an MDI client area, at
// a parent whose frame is exactly a dialog frame (resized too), or at a frame wider than 98 or
// taller than 97 pixels (a window that is no editor frame). Position, Z order and activation
// are kept. Nothing happens where the host's windows are not the system's (headless).
void resizeHostWindowsByHand(void* editorWindow, int width, int height);

// True where hosts are told that the deliverables have an editor (Windows). The headless
// window opens only for the host kit, which asks for it by other means.
bool editorsAnnounced();

}  // namespace gui
