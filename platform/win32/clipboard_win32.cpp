/*
 * Puts text on the Windows clipboard and reads it back as CF_TEXT, holding the clipboard open only
 * within each call.
 */
#include <windows.h>

#include <cstring>

#include "platform/clipboard.h"

namespace platform {

bool setClipboardText(const char* text) {
  if (!text) text = "";
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // CF_TEXT ends at its zero byte, so the terminator is copied too.
  std::size_t bytes = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  bool ok = false;
  if (block) {
    if (void* p = GlobalLock(block)) {
      std::memcpy(p, text, bytes);
      GlobalUnlock(block);
      ok = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    // Once SetClipboardData succeeds the system owns the block; it is ours to free only on
    // failure.
    if (!ok) GlobalFree(block);
  }
  CloseClipboard();
  return ok;
}

std::string getClipboardText() {
  std::string result;
  if (!OpenClipboard(nullptr)) return result;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      result = p;
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return result;
}

}  // namespace platform
