// The parts of the kit that depend on the system, for Linux: no window system is used here.
#include <unistd.h>

#include "tools/hostkit/hostkit.h"

namespace hostkit {

std::string binDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "./";
  path[n] = 0;
  std::string text(path);
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? "./" : text.substr(0, slash + 1);
}

bool CPlugin::captureEditor(const std::string&, int) { return false; }

void CPlugin::resizeEditorWindow(int, int) {}

}  // namespace hostkit
