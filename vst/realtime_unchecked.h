// LUMO_UNCHECKED_BEGIN and LUMO_UNCHECKED_END enclose the few statements of the audio path that
// the compiler's real-time check cannot follow and that are taken knowingly: calls into another
// module (a hosted plug-in, the host, the hub library) with the exception guard around them,
// and the allocation for blocks longer than the working buffers. Everything else that a
// LUMO_REALTIME function calls must be LUMO_REALTIME itself. RealtimeSanitizer still checks the
// enclosed code at run time.
#pragma once

#if defined(__clang__)
#define LUMO_UNCHECKED_BEGIN \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wfunction-effects\"")
#define LUMO_UNCHECKED_END _Pragma("clang diagnostic pop")
#else
#define LUMO_UNCHECKED_BEGIN
#define LUMO_UNCHECKED_END
#endif
