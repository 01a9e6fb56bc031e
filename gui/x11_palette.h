// The colours and the face of what the X11 back end draws itself: popup menus, the edit box and
// the file chooser look like one system's.
#pragma once

#include "gui/backend.h"

namespace gui {
namespace x11palette {

constexpr CColour kFace{240, 240, 240, 255};     // menus, buttons, the chooser's ground
constexpr CColour kField{255, 255, 255, 255};    // lists, text fields, the edit box
constexpr CColour kEdge{130, 130, 130, 255};     // one-pixel frames
constexpr CColour kInk{0, 0, 0, 255};            // text, marks, the caret
constexpr CColour kHot{0, 120, 215, 255};        // the highlighted item, selected text
constexpr CColour kHotInk{255, 255, 255, 255};   // text on kHot
constexpr CColour kGreyInk{150, 150, 150, 255};  // a disabled item
constexpr CColour kGreyHot{215, 215, 215, 255};  // a disabled item under the pointer
constexpr CFontSpec kFont{"Arial", 13, false, false, false};

}  // namespace x11palette
}  // namespace gui
