// The fixture editors' window: a child of the host's window painted with kEditorColour and a
// white square over its top-left quarter. UI thread.
#pragma once

namespace fixtures {

// Null where there is no window system (or no parent).
void* openEditorWindow(void* parent, int width, int height);
void resizeEditorWindow(void* window, int width, int height);
void closeEditorWindow(void* window);

}  // namespace fixtures
