#include <windows.h>

#include "rowhost/row_server.h"

namespace {

// A plug-in's fault ends the row host at once with the fault's code: no error box, no debugger,
// so that the Control sees a crash rather than a process that stopped answering.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS* fault) {
  const DWORD code =
      fault && fault->ExceptionRecord ? fault->ExceptionRecord->ExceptionCode : 0xC0000005u;
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void PrepareForPluginFaults() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&endAtOnce);
}
