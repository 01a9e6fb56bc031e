/*
 * Finds the module this code is linked into, DLL or program, and its file path.
 */
#include <windows.h>

#include <cstring>

#include "platform/module_path.h"

namespace platform {

void* getOwnModuleHandle() {
  HMODULE module = nullptr;
  // The function's own address picks the module; the reference count stays as it was, so nobody
  // has to free the handle.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&getOwnModuleHandle), &module);
  return module;
}

std::size_t getOwnModulePath(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  char path[2048] = {};
  DWORD length = GetModuleFileNameA(static_cast<HMODULE>(getOwnModuleHandle()), path, 2047);
  // The length leaves out the terminator: 10 characters need a size of 11.
  if (length == 0 || length >= 2047 || length >= size) return 0;
  std::memcpy(buffer, path, length + 1);
  return length;
}

char pathSeparator() { return '\\'; }

}  // namespace platform
