// No editor windows outside Windows: opening fails and the size operations have nothing to do.
#include "framework/gui_editor.h"

bool CGUIEditor::createSystemWindow(void*) {
  return false;
}
void CGUIEditor::destroySystemWindow() {
  mSystemWindow = nullptr;
}
void CGUIEditor::setWindowSize(int, int) {}
void CGUIEditor::requestFullRedraw() {}
void CGUIEditor::scheduleRedraws(double, int) {}
void CGUIEditor::resizeHostWindows(int, int) {}

bool framework::editorWindowsAvailable() {
  return false;
}
