#include <windows.h>

#include <cstdlib>

#include "tests/integration/hostkit/kit_support.h"

namespace kittest {

bool isLibraryResident(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

void setEnvironment(const char* name, const char* value) {
  // The C runtime's copy, which the fixtures read with getenv.
  std::string assignment = std::string(name) + "=" + (value ? value : "");
  _putenv(assignment.c_str());
}

}  // namespace kittest
