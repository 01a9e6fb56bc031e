// A modal message box with an OK button and no owner window.
//
// Capturing: a hook installed in this module receives the box instead of the user; failing
// that, when the environment names a file in LUMO_MESSAGEBOX_LOG, the box is appended to it as
// "caption<TAB>text<LF>" and not shown. Tests use the one in-process and the other across a
// library boundary, so that nothing ever waits for a click.
#pragma once

#include <functional>

namespace platform {

void showMessageBox(const char* caption, const char* text);

using MessageBoxHook = std::function<void(const char* caption, const char* text)>;
// Installs (or, with an empty hook, removes) the capture hook.
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
