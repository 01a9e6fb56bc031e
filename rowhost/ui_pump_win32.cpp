#include <windows.h>

#include "rowhost/row_server.h"

// The editor window's timer and every other message of this thread's windows.
void PumpUserInterface() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
