#include <cstring>

#include "platform/resource.h"

namespace platform {

namespace {

// Registrations happen during static initialisation of the module that carries the tables;
// zero-initialised storage is ready before any of them runs. Each deliverable has its own
// copy of this registry, so within one the own table is found with a null handle.
struct ResourceTable {
  const char* moduleName;
  const ResourceEntry* entries;
  std::size_t count;
};

constexpr std::size_t kMaxTables = 8;
ResourceTable sTables[kMaxTables];
std::size_t sTableCount = 0;

const ResourceTable* tableOf(void* module) {
  if (module == nullptr) return sTableCount == 1 ? &sTables[0] : nullptr;
  for (std::size_t i = 0; i < sTableCount; ++i) {
    if (module == &sTables[i]) return &sTables[i];
  }
  return nullptr;
}

}  // namespace

void* registerResources(const char* moduleName, const ResourceEntry* entries, std::size_t count) {
  if (sTableCount == kMaxTables) return nullptr;
  sTables[sTableCount] = {moduleName, entries, count};
  return &sTables[sTableCount++];
}

void* resourceModule(const char* moduleName) {
  if (moduleName == nullptr) return nullptr;
  for (std::size_t i = 0; i < sTableCount; ++i) {
    if (std::strcmp(sTables[i].moduleName, moduleName) == 0) return &sTables[i];
  }
  return nullptr;
}

bool findResource(void* module, int id, const char* type, const std::uint8_t** data,
                  std::size_t* size) {
  *data = nullptr;
  *size = 0;
  const ResourceTable* table = tableOf(module);
  if (table == nullptr || type == nullptr) return false;
  for (std::size_t i = 0; i < table->count; ++i) {
    const ResourceEntry& entry = table->entries[i];
    if (entry.id == id && std::strcmp(entry.type, type) == 0) {
      *data = entry.data;
      *size = entry.size;
      return true;
    }
  }
  return false;
}

}  // namespace platform
