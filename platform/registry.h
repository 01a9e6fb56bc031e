// Reading a string value from the registry (HKEY_LOCAL_MACHINE). Empty where there is none.
#pragma once

#include <string>

namespace platform {

std::string readRegistryString(const char* keyPath, const char* valueName);

}  // namespace platform
