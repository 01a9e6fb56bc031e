/*
 * Finds a resource in a loaded module by number and type and hands out a pointer into the module's
 * own image, without a copy.
 */
#include <windows.h>

#include "platform/resource.h"

namespace platform {

bool findResource(void* module, int id, const char* type, const std::uint8_t** data,
                  std::size_t* size) {
  *data = nullptr;
  *size = 0;
  HMODULE handle = static_cast<HMODULE>(module);
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return false;
  const DWORD length = SizeofResource(handle, found);
  HGLOBAL loaded = LoadResource(handle, found);
  // LockResource needs no unlock; the bytes stay valid while the module is loaded.
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return false;
  *data = static_cast<const std::uint8_t*>(bytes);
  *size = length;
  return true;
}

void* resourceModule(const char* moduleName) {
  // GetModuleHandleA adds no reference, so the result must not be freed.
  return moduleName != nullptr ? GetModuleHandleA(moduleName) : nullptr;
}

}  // namespace platform
