// What the X11 back end's files share: the error trap for the editor's own connections and
// the modifier and clock helpers.
#pragma once

#include <X11/Xlib.h>

namespace gui {

// Catches the server's errors for display from construction to destruction (which waits for
// the server with XSync first); errors of other connections go to the handler installed
// before. Nests. UI thread only.
class CX11ErrorTrap {
 public:
  explicit CX11ErrorTrap(Display* display);
  ~CX11ErrorTrap();
  CX11ErrorTrap(const CX11ErrorTrap&) = delete;
  CX11ErrorTrap& operator=(const CX11ErrorTrap&) = delete;
  // Waits for the server; true when an error for display came in since construction.
  bool failed();
  // display is about to close: the traps on it stop using it.
  static void closing(Display* display);

 private:
  static int handler(Display* display, XErrorEvent* error);
  Display* mDisplay;
  unsigned mErrorsAtStart;
};

// Shift 1, Ctrl 2, Alt 4 from an event's or the pointer's state.
int x11Modifiers(unsigned state);
double monotonicMs();

}  // namespace gui
