// Linux builds have no editor windows; the fixture editors open and close without one.
#include "tests/plugins/editor_window.h"

namespace fixtures {

void* openEditorWindow(void*, int, int) { return nullptr; }
void resizeEditorWindow(void*, int, int) {}
void closeEditorWindow(void*) {}

}  // namespace fixtures
