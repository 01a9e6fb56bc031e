// Read-only data compiled into a module: the skins of the editors. On Windows these are the
// module's own resources (an .rc file); natively a module carries tables of bytes that register
// themselves when the module is loaded, under the module's name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Any thread; the data stays valid as long as the module is loaded.
// Finds resource id of the given type (for example "PNG") in module: on Windows an HMODULE or
// HINSTANCE (null: the program file); natively a handle from resourceModule, or null for the
// module's own table when exactly one is linked in. False, with *data null and *size 0, when
// there is no such resource.
bool findResource(void* module, int id, const char* type, const std::uint8_t** data,
                  std::size_t* size);

// The handle under which a loaded module's resources are found: on Windows the module
// handle of the loaded library of that name ("LumoControl.dll"); natively the table
// registered under that name ("LumoControl"). Null when there is none.
void* resourceModule(const char* moduleName);

// Natively only: one entry of a module's table, and the registration that the generated table
// makes during static initialisation. Returns the table's handle, or null when the fixed
// registry is full.
struct ResourceEntry {
  int id;
  const char* type;
  const std::uint8_t* data;
  std::size_t size;
};
void* registerResources(const char* moduleName, const ResourceEntry* entries, std::size_t count);

}  // namespace platform
