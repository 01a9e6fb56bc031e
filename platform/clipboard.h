// Plain text on the system clipboard. Where the system has no clipboard (Linux builds without
// an editor), the text is kept in-process so that tests can read it back.
#pragma once

#include <string>

namespace platform {

bool setClipboardText(const char* text);
std::string getClipboardText();

}  // namespace platform
