// Set-up error reporting: a failure while an instance is built is shown in one message box at
// the place where it happens, and construction then ends with an exception. Every enclosing
// constructor that catches it reports its own line and throws again, so one failure can show
// several boxes, innermost first; the entry point turns any exception into "no instance".
// Processing never reports.
#pragma once

namespace framework {

// The error kinds; also thrown as such by a program built without values.
enum enumErrorType : int {
  kErrorNotEnoughMemory = 0,
  kErrorInvalidDeallocation = 1,
  kErrorNullPointer = 2,
  kErrorNoAudioBuffer = 3,
  kErrorLibraryMissing = 4,
  kErrorInitInstance = 5,
};

// Caption of failures inside the framework classes; the deliverables use their own.
constexpr const char* kCaptionFramework = "Korvane";
constexpr const char* kSupportLine = " - Please contact Korvane technical support.";

// "Not enough memory." ... for kinds 0..5; an empty string for any other kind.
const char* errorKindText(int kind);

// The box text: kind text, one space, text, then the support line. A kind outside 0..5 adds no
// kind text (and no space). Writes at most size - 1 characters, always terminated; never
// allocates, so it can report a failed allocation.
void composeErrorMessage(int kind, const char* text, char* buffer, unsigned size);

// Shows the composed message under caption in a modal box (OK button, no owner) and returns
// when it is closed. The caller then throws.
void reportError(int kind, const char* caption, const char* text);

// A plain box: the text under the caption, nothing added.
void showMessage(const char* caption, const char* text);

// Reports and throws the kind as an int: the usual way out of a failing set-up step.
[[noreturn]] void reportAndThrow(int kind, const char* caption, const char* text);

}  // namespace framework
