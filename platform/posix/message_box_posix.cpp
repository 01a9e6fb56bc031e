#include <cstdio>

namespace platform {

// No window system here: the box goes to the standard error stream.
void showNativeMessageBox(const char* caption, const char* text) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
}

}  // namespace platform
