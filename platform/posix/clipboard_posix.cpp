/*
 * Keeps one text for the whole process under a mutex; null stores an empty text, and readers get a
 * copy.
 */
#include <mutex>

#include "platform/clipboard.h"

namespace platform {
namespace {
std::mutex gMutex;
std::string gText;
}  // namespace

bool setClipboardText(const char* text) {
  std::lock_guard<std::mutex> guard(gMutex);
  gText = text ? text : "";
  return true;
}

std::string getClipboardText() {
  std::lock_guard<std::mutex> guard(gMutex);
  return gText;
}

}  // namespace platform
