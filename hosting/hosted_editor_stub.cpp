// The hosted editor window's operations where no window can be made yet: every answer is the
// one for a plug-in whose editor window is not open, and the owner hears that it is closed.
#include "hosting/hosted_owner.h"
#include "hosting/hosted_plugin.h"

int CHostedPlugin::OpenEditor(bool) {
  if (mEditorWindow) return kHostedOk;
  if (!mLibrary || !mEffect) {
    mEditorOpen = false;
    if (mOwner) mOwner->editorStateChanged(mRow, 0);
    return kHostedNotLoaded;
  }
  // Without a window to open it in, an editor is as good as none.
  mEditorOpen = false;
  if (mOwner) mOwner->editorStateChanged(mRow, 0);
  return kHostedNoEditor;
}

void CHostedPlugin::SizeEditor(int, int) {}

void CHostedPlugin::CloseEditor() {
  mEditorOpen = false;
  mEditorWindow = nullptr;
  if (mOwner) mOwner->editorStateChanged(mRow, 0);
}

void CHostedPlugin::IdleEditors() {}
