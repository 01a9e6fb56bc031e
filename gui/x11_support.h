// What the X11 back end's files share: the error trap for the editor's own connections and
// the modifier and clock helpers.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11_error_trap.h"

namespace gui {

// The server's errors on the editor's own connection are caught around every call that talks to
// the server (one trap for the toolkit and the hosted editors' windows).
using platform::CX11ErrorTrap;

// Shift 1, Ctrl 2, Alt 4 from an event's or the pointer's state.
int x11Modifiers(unsigned state);
double monotonicMs();

}  // namespace gui
