#include "hosting/editor_placement.h"

namespace hosting {

EditorPosition PlaceEditorWindow(int width, int height, int screenWidth, int screenHeight,
                                 bool known, bool recentre, EditorPosition remembered) {
  if (known && !recentre) return remembered;
  // Divided as signed integers: a window larger than the screen gives a negative place.
  EditorPosition centred{(screenWidth - width) / 2, (screenHeight - height) / 2};
  if (centred.x < 0 || centred.y < 0) return {kEditorOversizePosition, kEditorOversizePosition};
  return centred;
}

}  // namespace hosting
