/*
 * Does the residency checks, pinning and environment changes through the Windows API.
 */
#include <windows.h>

#include <cstdlib>

#include "tests/unit/hosting/hosting_test_support.h"

namespace hostingtest {

bool isLibraryResident(const std::string& path) {
  return GetModuleHandleA(path.c_str()) != nullptr;
}

bool keepResident(const std::string& path) {
  return LoadLibraryA(path.c_str()) != nullptr;
}

void setEnvironment(const char* name, const char* value) {
  // The C runtime keeps its own copy of the environment, which getenv reads.
  _putenv_s(name, value);
  SetEnvironmentVariableA(name, value);
}

}  // namespace hostingtest
