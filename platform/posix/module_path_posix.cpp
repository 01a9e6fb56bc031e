/*
 * Finds the own module by asking the dynamic linker which one holds the address of
 * getOwnModulePath.
 */
#include <dlfcn.h>

#include <cstring>

#include "platform/module_path.h"

namespace platform {

std::size_t getOwnModulePath(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&getOwnModulePath), &info) || !info.dli_fname) return 0;
  std::size_t length = std::strlen(info.dli_fname);
  // The terminator needs a byte too: a size of 10 takes at most 9 characters.
  if (length > 2047 || length >= size) return 0;
  std::memcpy(buffer, info.dli_fname, length + 1);
  return length;
}

void* getOwnModuleHandle() { return nullptr; }

char pathSeparator() { return '/'; }

}  // namespace platform
