// One catcher for the X server's errors on our own display connections (the editors' windows
// and the hosted editors' windows alike), so that a window the host or a plug-in destroyed first
// is no crash. Linux only (libX11).
//
// The process has one X error handler. Ours is installed while a trap lives and forwards the
// errors of every other connection to the handler that was installed before it, never to
// itself: a plug-in may install its own while ours is in place and hand ours back later, or
// chain to ours from its own, and either way an error goes down the chain once. The handler may
// run on any thread (a plug-in's editor thread that talks to its own connection): what it reads
// is a fixed table of atomics that the traps fill and empty.
#pragma once

typedef struct _XDisplay Display;

namespace platform {

// Catches the server's errors for display from construction to destruction (which waits for
// the server first). Nests. UI thread only.
class CX11ErrorTrap {
 public:
  explicit CX11ErrorTrap(Display* display);
  ~CX11ErrorTrap();
  CX11ErrorTrap(const CX11ErrorTrap&) = delete;
  CX11ErrorTrap& operator=(const CX11ErrorTrap&) = delete;
  // Waits for the server; true when an error for display came in since construction.
  bool failed();
  // display is about to close: the traps on it stop talking to it.
  static void closing(Display* display);

 private:
  // The trap's connection while it is open, else null.
  Display* open() const;
  Display* mDisplay;
  int mSlot;  // in the handler's table; -1 when the table was full (nothing is caught then)
  unsigned mErrorsAtStart;
};

}  // namespace platform
