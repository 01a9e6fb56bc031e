#include "platform/registry.h"

namespace platform {

std::string readRegistryString(const char*, const char*) { return {}; }

}  // namespace platform
