/*
 * Queries and pins libraries through the POSIX dynamic loader and sets environment variables.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include "tests/unit/hosting/hosting_test_support.h"

namespace hostingtest {

bool isLibraryResident(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  // A successful RTLD_NOLOAD lookup still adds a reference, which would keep the library loaded.
  dlclose(handle);
  return true;
}

bool keepResident(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}

void setEnvironment(const char* name, const char* value) {
  setenv(name, value, 1);
}

}  // namespace hostingtest
