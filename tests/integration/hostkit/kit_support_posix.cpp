/*
 * Answers residency through the dynamic loader and sets or removes environment variables.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "tests/integration/hostkit/kit_support.h"

namespace kittest {

bool isLibraryResident(const std::string& path) {
  // RTLD_NOLOAD never loads the library; a hit still adds a reference, which dlclose gives back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

void setEnvironment(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

}  // namespace kittest
