// The full file name of the module (DLL or shared object) that contains the calling code.
#pragma once

#include <cstddef>

namespace platform {

// Writes the own module's full path into buffer when it is shorter than size; otherwise an
// empty string. Returns the length written. At most 2047 characters are fetched.
std::size_t getOwnModulePath(char* buffer, std::size_t size);

// The module instance handle of the own module (HINSTANCE on Windows, null elsewhere).
void* getOwnModuleHandle();

// The path separator of the own module's path ('\\' on Windows, '/' elsewhere).
char pathSeparator();

}  // namespace platform
