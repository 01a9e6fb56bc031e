// Where a hosted plug-in's editor window goes when it opens: the same rules on every system.
#pragma once

namespace hosting {

// The client area an editor rectangle is raised to (each side); a plug-in's own resize request
// is not raised.
constexpr int kEditorMinimumSide = 100;
// Where a window larger than the screen goes.
constexpr int kEditorOversizePosition = 10;

struct EditorPosition {
  int x;
  int y;
};

// The window's position for an outer size of width by height on a screen of screenWidth by
// screenHeight: where it was last (remembered) when that is known and the user did not ask to
// recentre (Shift held at the click), otherwise centred; a window that does not fit, so that
// centring would put an edge off the screen, goes to (10, 10).
EditorPosition PlaceEditorWindow(int width, int height, int screenWidth, int screenHeight,
                                 bool known, bool recentre, EditorPosition remembered);

// An editor rectangle's side raised to the minimum.
inline int EditorSide(int side) {
  return side < kEditorMinimumSide ? kEditorMinimumSide : side;
}

}  // namespace hosting
