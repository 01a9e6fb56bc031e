#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/registry.h"

namespace platform {

namespace {

bool isFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where Linux hosts look for plug-ins: the first entry of VST_PATH, else ~/.vst, else
// /usr/lib/vst (the ones that exist).
std::string pluginFolder() {
  if (const char* list = std::getenv("VST_PATH")) {
    const char* end = std::strchr(list, ':');
    const std::string first = end ? std::string(list, end) : std::string(list);
    if (!first.empty()) return first;
  }
  if (const char* home = std::getenv("HOME")) {
    const std::string own = std::string(home) + "/.vst";
    if (isFolder(own)) return own;
  }
  return isFolder("/usr/lib/vst") ? "/usr/lib/vst" : std::string();
}

}  // namespace

// There is no registry here; the one value asked for, the plug-in folder, follows the Linux
// hosts' convention instead.
std::string readRegistryString(const char* keyPath, const char* valueName) {
  if (keyPath && valueName && std::strcmp(keyPath, "SOFTWARE\\VST") == 0 &&
      std::strcmp(valueName, "VSTPluginsPath") == 0)
    return pluginFolder();
  return {};
}

}  // namespace platform
