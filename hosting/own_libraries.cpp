/*
 * Recognises this system's own libraries by three separate tests: the file name, a mark searched
 * for in the file's bytes, and an exported symbol. The first two need only a path, while the last
 * needs a library that is already loaded.
 */
#include "hosting/own_libraries.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "framework/deliverable_mark.h"
#include "platform/library.h"

namespace hosting {

namespace {

// Kept in lower case, because the comparison lowers only the path's characters.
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
    // Reached only after a full match, so this index is at most the terminating zero:
    // "lumosys.dll" passes, "lumosys2.dll" does not.
    if (!std::isalnum(static_cast<unsigned char>(name[length]))) return true;
  }
  return false;
}

bool IsOwnLibraryFile(const char* path) {
  if (!path || !*path) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const char* const mark = framework::kDeliverableMark;
  constexpr std::size_t kLength = framework::kDeliverableMarkLength;
  // Chunks that overlap by the mark's length less one, so that a mark across two is seen.
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<char> buffer(kChunk + kLength);
  std::size_t kept = 0;
  // A short last read ends the loop, but only after its bytes are searched.
  while (file) {
    file.read(buffer.data() + kept, static_cast<std::streamsize>(kChunk));
    const std::size_t have = kept + static_cast<std::size_t>(file.gcount());
    // Also ends a file whose last read added nothing to the kept bytes.
    if (have < kLength) return false;
    // With 10 bytes and a mark of 4, starts 0 to 6 are tried.
    const char* const end = buffer.data() + have - kLength + 1;  // last place a mark starts
    for (const char* at = buffer.data(); at < end; ++at) {
      at = static_cast<const char*>(std::memchr(at, mark[0], static_cast<std::size_t>(end - at)));
      if (!at) break;
      if (std::memcmp(at, mark, kLength) == 0) return true;
    }
    kept = kLength - 1;
    // After a short read the two ranges can overlap, hence memmove.
    std::memmove(buffer.data(), buffer.data() + have - kept, kept);
  }
  return false;
}

bool IsHubLibrary(void* library) {
  return library && platform::findSymbol(library, kHubEntry) != nullptr;
}

}  // namespace hosting
