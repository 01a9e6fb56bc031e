// The Client's setChunk on arbitrary bytes, with a second Client in the process so that saved
// numbers can swap: a chunk is refused or taken, and the two keep distinct numbers 0..127.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/plugin_client.h"

namespace {

struct Clients {
  CPluginClient a{2, 2};
  CPluginClient b{2, 2};
};

Clients& clients() {
  static Clients* all = new Clients();  // lives for the whole run, like a host session
  return *all;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> lumoFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (CPluginClient* c : {&clients().a, &clients().b}) {
    void* data = nullptr;
    const int size = c->getChunk(&data, false);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    seeds.emplace_back(bytes, bytes + size);
  }
  std::vector<std::uint8_t> moved = seeds[0];
  const std::int32_t number = 9;
  std::memcpy(moved.data() + 16, &number, 4);
  seeds.push_back(moved);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Clients& all = clients();
  all.a.setChunk(data, static_cast<int>(size), false);
  const int na = all.a.getNumber(), nb = all.b.getNumber();
  if (na < 0 || na > 127 || nb < 0 || nb > 127 || na == nb) __builtin_trap();
  return 0;
}
