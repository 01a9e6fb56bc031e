// Plays Client blocks through the deliverables, for instruction counts under callgrind:
//
//   hub_block_probe BLOCKS linked|unlinked|direct
//
// A LumoControl restored with row 0 hosting fx_gain, linked to Client number 0 or not, and one
// LumoClient (number 0) that plays BLOCKS blocks of 256 stereo frames; or (direct) fx_gain
// itself, loaded by the host kit, playing the same blocks. The difference of two runs with
// different BLOCKS, divided by the difference of BLOCKS, is the cost of one block; linked less
// direct is what the routing adds to the plug-in's own call (bench/hub/routing_instructions.sh).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/control_state.h"
#include "tools/hostkit/hostkit.h"

namespace {

constexpr int kFrames = 256;

std::unique_ptr<hostkit::CPlugin> load(const char* name) {
  std::string error;
  std::unique_ptr<hostkit::CPlugin> plugin = hostkit::load(hostkit::libraryPath(name), &error);
  if (!plugin) std::fprintf(stderr, "%s\n", error.c_str());
  return plugin;
}

std::vector<std::uint8_t> setup(bool linked) {
  control::ControlSnapshot state = control::ControlSnapshot::initial();
  state.rows[0].loaded = 1;
  std::snprintf(state.rows[0].path, sizeof state.rows[0].path, "%s",
                hostkit::libraryPath("fx_gain").c_str());
  state.links[0] = linked ? 1 : 0;
  // The row's saved parameter: gain 0.25, which halves the track.
  const float gain = 0.25f;
  state.rowBlockSize[0] = sizeof gain;
  state.totalSize = static_cast<std::int32_t>(control::kControlStateSize + sizeof gain);
  std::vector<std::uint8_t> chunk(control::kControlStateSize + sizeof gain);
  control::encodeControlState(state, chunk.data());
  std::memcpy(chunk.data() + control::kControlStateSize, &gain, sizeof gain);
  return chunk;
}

}  // namespace

// fx_gain as a host would call it: the same gain, the same blocks.
int playDirect(int blocks) {
  std::unique_ptr<hostkit::CPlugin> gain = load("fx_gain");
  if (!gain) return 1;
  gain->dispatch(vst::effOpen);
  gain->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  gain->dispatch(vst::effSetBlockSize, 0, kFrames);
  gain->setParameter(0, 0.25f);
  gain->dispatch(vst::effMainsChanged, 0, 1);
  std::vector<float> l(kFrames, 0.5f), r(kFrames, 0.5f), ol(kFrames), orr(kFrames);
  float* ins[2] = {l.data(), r.data()};
  float* outs[2] = {ol.data(), orr.data()};
  for (int b = 0; b < blocks; ++b) gain->process(ins, outs, kFrames);
  if (blocks > 0 && ol[0] != 0.25f) {
    std::fprintf(stderr, "output %g, expected 0.25\n", static_cast<double>(ol[0]));
    return 1;
  }
  std::printf("%d blocks direct\n", blocks);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "linked") && std::strcmp(argv[2], "unlinked") &&
                    std::strcmp(argv[2], "direct"))) {
    std::fprintf(stderr, "usage: hub_block_probe BLOCKS linked|unlinked|direct\n");
    return 2;
  }
  const int blocks = std::atoi(argv[1]);
  if (std::strcmp(argv[2], "direct") == 0) return playDirect(blocks);
  const bool linked = std::strcmp(argv[2], "linked") == 0;
  std::unique_ptr<hostkit::CPlugin> control = load("LumoControl");
  std::unique_ptr<hostkit::CPlugin> client = load("LumoClient");
  if (!control || !client) return 1;
  for (hostkit::CPlugin* p : {control.get(), client.get()}) {
    p->dispatch(vst::effOpen);
    p->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    p->dispatch(vst::effSetBlockSize, 0, kFrames);
  }
  if (control->setChunk(setup(linked)) == 0) {
    std::fprintf(stderr, "the Control refused the set-up\n");
    return 1;
  }
  for (hostkit::CPlugin* p : {control.get(), client.get()}) p->dispatch(vst::effMainsChanged, 0, 1);

  std::vector<float> l(kFrames, 0.5f), r(kFrames, 0.5f), ol(kFrames), orr(kFrames);
  float* ins[2] = {l.data(), r.data()};
  float* outs[2] = {ol.data(), orr.data()};
  for (int b = 0; b < blocks; ++b) client->process(ins, outs, kFrames);
  const float expected = linked ? 0.25f : 0.5f;
  if (blocks > 0 && ol[0] != expected) {
    std::fprintf(stderr, "output %g, expected %g\n", static_cast<double>(ol[0]),
                 static_cast<double>(expected));
    return 1;
  }
  std::printf("%d blocks %s\n", blocks, linked ? "linked" : "unlinked");
  return 0;
}
