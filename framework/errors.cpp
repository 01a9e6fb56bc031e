/*
 * Turns an error kind into text and shows it in a message box; reportAndThrow goes through
 * reportError first, so the throw comes after the message.
 */
#include "framework/errors.h"

#include <cstdio>

#include "platform/message_box.h"

namespace framework {

const char* errorKindText(int kind) {
  switch (kind) {
    case kErrorNotEnoughMemory: return "Not enough memory.";
    case kErrorInvalidDeallocation: return "Invalid memory deallocation.";
    case kErrorNullPointer: return "Null pointer problem.";
    case kErrorNoAudioBuffer: return "No audio buffer allocated.";
    case kErrorLibraryMissing: return "The bundled dynamic library is missing.";
    case kErrorInitInstance: return "Unable to initialize this instance.";
    default: return "";
  }
}

void composeErrorMessage(int kind, const char* text, char* buffer, unsigned size) {
  if (!buffer || size == 0) return;
  const char* kindText = errorKindText(kind);
  // Kind 2 with text "X" gives "Null pointer problem. X" plus the support line, kind 9 just "X"
  // plus that line; when size is too small, the end is cut first.
  std::snprintf(buffer, size, "%s%s%s%s", kindText, *kindText ? " " : "", text ? text : "",
                kSupportLine);
}

void reportError(int kind, const char* caption, const char* text) {
  char message[1024];
  composeErrorMessage(kind, text, message, sizeof(message));
  platform::showMessageBox(caption, message);
}

void showMessage(const char* caption, const char* text) {
  platform::showMessageBox(caption, text);
}

void reportAndThrow(int kind, const char* caption, const char* text) {
  reportError(kind, caption, text);
  // Throws a plain int, so a handler for enumErrorType would not catch it.
  throw kind;
}

}  // namespace framework
