/*
 * Blocks in an ownerless OK box until the user dismisses it.
 */
#include <windows.h>

namespace platform {

void showNativeMessageBox(const char* caption, const char* text) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace platform
