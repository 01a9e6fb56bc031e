/*
 * Maps the library calls to dlopen, dlsym and dlclose, with null arguments caught before they get
 * there.
 */
#include <dlfcn.h>

#include "platform/library.h"

namespace platform {

void* loadLibrary(const char* path, std::string* error) {
  // Clears any older error, so a null path reports the fallback text below.
  dlerror();
  void* library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!library && error) {
    const char* why = dlerror();
    *error = why ? why : "no path given";
  }
  return library;
}

void* findSymbol(void* library, const char* name) {
  return library ? dlsym(library, name) : nullptr;
}

void freeLibrary(void* library) {
  if (library) dlclose(library);
}

const char* libraryExtension() { return ".so"; }

}  // namespace platform
