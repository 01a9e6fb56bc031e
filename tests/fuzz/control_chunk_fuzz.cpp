// The Control's setChunk on arbitrary bytes: a chunk is refused whole or restored, and a restored
// Control saves a chunk it takes back again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control/plugin.h"
#include "platform/library.h"
#include "platform/module_path.h"

namespace {

std::string beside(const char* name) {
  char path[2048];
  platform::getOwnModulePath(path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of(platform::pathSeparator()) + 1) + name +
         platform::libraryExtension();
}

CPlugin& theControl() {
  static CPlugin* plugin = [] {
    // The fixtures the rows load stay mapped for the whole run: libFuzzer keeps reading the
    // coverage counters of every instrumented library it has seen.
    for (const char* name : {"fx_gain", "fx_chunks", "fx_params12"})
      platform::loadLibrary(beside(name).c_str());
    return new CPlugin(2, 2);  // lives for the whole run, like a host session
  }();
  return *plugin;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> lumoFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  CPlugin& c = theControl();
  auto save = [&] {
    void* data = nullptr;
    int size = c.getChunk(&data, false);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    seeds.emplace_back(bytes, bytes + size);
  };
  save();  // nothing loaded
  c.loadRow(0, beside("fx_gain").c_str(), false);
  c.loadRow(2, beside("fx_chunks").c_str(), false);
  c.loadRow(5, beside("fx_params12").c_str(), false);
  c.setParameter(1288, 1.1f, 0, false);  // slot 1 of row 1 on its first parameter
  c.setParameter(8, 0.3f, 0, true);
  c.setParameter(1366, 1.0f, 0, false);  // its MIDI mapping on
  c.setParameter(79, 1.0f, 0, false);    // parallel
  save();
  for (int r = 0; r < 8; ++r) c.unloadRow(r);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPlugin& c = theControl();
  if (c.setChunk(data, static_cast<int>(size), false) == 1) {
    void* saved = nullptr;
    const int savedSize = c.getChunk(&saved, false);
    std::vector<std::uint8_t> again(static_cast<const std::uint8_t*>(saved),
                                    static_cast<const std::uint8_t*>(saved) + savedSize);
    if (c.setChunk(again.data(), savedSize, false) != 1) __builtin_trap();
  }
  return 0;
}
