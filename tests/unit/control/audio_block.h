// Channels of samples with the pointer array a plug-in is handed; shared by the Control's unit
// and host tests.
#pragma once

#include <cstddef>
#include <vector>

namespace ctltest {

struct Block {
  Block(int channels, int frames, float fill = 0.0f)
      : data(static_cast<std::size_t>(channels),
             std::vector<float>(static_cast<std::size_t>(frames), fill)) {
    point();
  }
  // A copy has buffers of its own.
  Block(const Block& other) : data(other.data) { point(); }
  Block& operator=(const Block& other) {
    data = other.data;
    point();
    return *this;
  }
  void point() {
    pointers.clear();
    for (auto& c : data) pointers.push_back(c.data());
  }
  float** ptrs() { return pointers.data(); }
  void** raw() { return reinterpret_cast<void**>(pointers.data()); }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

}  // namespace ctltest
