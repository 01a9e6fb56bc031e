// The libraries of this system itself, which a row never hosts: a Control inside a Control, a
// Client linked to its own row, or the hub taken for an effect would run the system inside
// itself.
#pragma once

namespace hosting {

// The file name part of path (after the last '/' or '\') begins with LumoControl, LumoClient
// or LumoSys, in any case, and the name goes on with no further letter or digit: whatever
// channel suffix or extension a copy carries ("LumoControl_4in_6out.dll", "lumoclient.so").
bool IsOwnLibraryName(const char* path);

// The file at path holds the mark every plug-in library of this system carries
// (framework/deliverable_mark.h): a Control or a Client under any name. Read before the library
// is loaded, so nothing of it runs; false for a file that cannot be read.
bool IsOwnLibraryFile(const char* path);

// A loaded library that is the hub: it exports the hub's entry.
bool IsHubLibrary(void* library);

}  // namespace hosting
