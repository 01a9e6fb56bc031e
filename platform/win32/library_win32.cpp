/*
 * Loads DLLs, looks up their symbols and frees them through untyped handles.
 */
#include <windows.h>

#include "platform/library.h"

namespace platform {

void* loadLibrary(const char* path, std::string* error) {
  HMODULE library = path ? LoadLibraryA(path) : nullptr;
  if (!library && error) {
    // Read first, before another system call can replace it.
    DWORD code = GetLastError();
    char text[512] = {};
    // The length n lets the line break at the end of system messages be cut off; with no message,
    // the number stands in, as in "error 126".
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof(text) - 1, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = 0;
    *error = n ? std::string(text) : "error " + std::to_string(code);
  }
  return reinterpret_cast<void*>(library);
}

void* findSymbol(void* library, const char* name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(void* library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

const char* libraryExtension() { return ".dll"; }

}  // namespace platform
