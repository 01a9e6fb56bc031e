// Dynamic libraries: load, look up a symbol, release. Errors carry the OS's own text.
#pragma once

#include <string>

namespace platform {

// Loads the library at path; null on failure, with the OS's reason in *error when given.
void* loadLibrary(const char* path, std::string* error = nullptr);
void* findSymbol(void* library, const char* name);
void freeLibrary(void* library);

// The file extension of a loadable library on this system (".dll" or ".so").
const char* libraryExtension();

}  // namespace platform
