/*
 * Reads one text value under HKEY_LOCAL_MACHINE; a missing, overlong or non-text value gives an
 * empty string.
 */
#include <windows.h>

#include "platform/registry.h"

namespace platform {

std::string readRegistryString(const char* keyPath, const char* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[2048] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(value) - 1;
  std::string result;
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Registry strings may be stored without a terminator; the byte held back from the query
    // leaves room for one.
    value[bytes < sizeof(value) ? bytes : sizeof(value) - 1] = 0;
    result = value;
  }
  RegCloseKey(key);
  return result;
}

}  // namespace platform
