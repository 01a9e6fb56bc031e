#include "hosting/own_libraries.h"

#include <cctype>
#include <cstring>

#include "platform/library.h"

namespace hosting {

namespace {

constexpr const char* kOwnNames[] = {"lumocontrol", "lumoclient", "lumosys"};
// The hub's one export (hub/lumosys).
constexpr const char* kHubEntry = "DoLumoData";

}  // namespace

bool IsOwnLibraryName(const char* path) {
  if (!path) return false;
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  for (const char* own : kOwnNames) {
    const std::size_t length = std::strlen(own);
    std::size_t i = 0;
    while (i < length && name[i] &&
           std::tolower(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(own[i]))
      ++i;
    if (i < length) continue;
    if (!std::isalnum(static_cast<unsigned char>(name[length]))) return true;
  }
  return false;
}

bool IsHubLibrary(void* library) {
  return library && platform::findSymbol(library, kHubEntry) != nullptr;
}

}  // namespace hosting
