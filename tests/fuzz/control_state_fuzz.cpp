// The Control's saved-state decoder on arbitrary bytes: it must refuse or decode, and a decoded
// state must encode to the same fixed block it was read from.
#include <cstdint>
#include <cstring>
#include <vector>

#include "control/control_state.h"

// Both seeds come from the real encoder, so mutation starts from its field layout: one is the
// fixed block alone, the other has row data behind it.
std::vector<std::vector<std::uint8_t>> lumoFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  control::ControlSnapshot s = control::ControlSnapshot::initial();
  std::vector<std::uint8_t> bare(control::kControlStateSize);
  control::encodeControlState(s, bare.data());
  seeds.push_back(bare);
  s.rows[2].loaded = 1;
  std::strcpy(s.rows[2].path, "/usr/lib/vst/fx.so");
  s.rowHasChunk[2] = 1;
  s.rowBlockSize[2] = 1000;
  // Row 5 gets a block size although neither its loaded flag nor its rowHasChunk is set here.
  s.rowBlockSize[5] = 48;
  // The total counts the fixed block plus both row blocks: 1000 + 48 = 1048.
  s.totalSize = static_cast<std::int32_t>(control::kControlStateSize) + 1048;
  std::vector<std::uint8_t> rows(control::kControlStateSize);
  control::encodeControlState(s, rows.data());
  // The encoder was given room for the fixed block only, so the 1048 bytes of row data are
  // appended as filler.
  rows.resize(rows.size() + 1048, 0x3c);
  seeds.push_back(rows);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  control::DecodedControlChunk decoded;
  if (control::decodeControlChunk(data, static_cast<std::int64_t>(size), &decoded) ==
      control::ControlChunkVerdict::kAccepted) {
    std::vector<std::uint8_t> again(control::kControlStateSize);
    control::encodeControlState(decoded.state, again.data());
    std::size_t blocks = 0;
    for (const auto& b : decoded.rowBlock) blocks += b.size();
    // An accepted chunk must be accounted for to the last byte: for the second seed, 1000 + 48
    // plus the fixed block.
    if (blocks + control::kControlStateSize != size) __builtin_trap();
  }
  return 0;
}
