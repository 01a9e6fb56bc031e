// A Control set-up as a host restores it: the chunk of a Control whose rows host fixtures, are
// linked to Client numbers and carry saved parameter values. Shared by the host-level tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "control/control_state.h"
#include "tools/hostkit/hostkit.h"

namespace testsetup {

// Row r hosts `plugin` (a library beside the tests; null: nothing), linked to Client number
// link - 1 (0: not linked), with its parameters saved as `values` (none: no state block).
struct RowSetup {
  const char* plugin = nullptr;
  int link = 0;
  std::vector<float> values;
};

inline std::vector<std::uint8_t> controlSetup(const std::vector<RowSetup>& rows) {
  control::ControlSnapshot state = control::ControlSnapshot::initial();
  std::vector<std::uint8_t> blocks;
  for (std::size_t r = 0; r < rows.size() && r < control::kRows; ++r) {
    if (!rows[r].plugin) continue;
    state.rows[r].loaded = 1;
    std::snprintf(state.rows[r].path, sizeof state.rows[r].path, "%s",
                  hostkit::libraryPath(rows[r].plugin).c_str());
    state.links[r] = rows[r].link;
    state.rowBlockSize[r] = static_cast<std::int32_t>(4 * rows[r].values.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows[r].values.data());
    blocks.insert(blocks.end(), bytes, bytes + 4 * rows[r].values.size());
  }
  state.totalSize = static_cast<std::int32_t>(control::kControlStateSize + blocks.size());
  std::vector<std::uint8_t> chunk(control::kControlStateSize);
  control::encodeControlState(state, chunk.data());
  chunk.insert(chunk.end(), blocks.begin(), blocks.end());
  return chunk;
}

}  // namespace testsetup
