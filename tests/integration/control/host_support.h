// What the Control's host-level tests share: a LumoControl loaded through the host kit together
// with its plug-in object as other instances reach it (published in the hub), set-ups written
// as the chunks a host restores, and the instances of the fixtures that the Control's rows host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/control_state.h"
#include "control/plugin.h"
#include "tests/unit/control/audio_block.h"
#include "tools/hostkit/hostkit.h"

namespace ctlhost {

using Bytes = std::vector<std::uint8_t>;

// One LumoControl in this process: the host's side and the object the hub publishes for it.
struct Control {
  std::unique_ptr<hostkit::CPlugin> host;
  CPlugin* object = nullptr;
  // Any index through the host's setParameter and getParameter, the engine's included (the
  // host links a row through 112 + row).
  void set(int index, float value);
  float get(int index);
  Bytes chunk();
  // effSetChunk with the host's call; the Control's answer.
  vst::intptr restore(const Bytes& chunk);
};

// Loads, opens and starts a Control with the given host settings.
Control loadControl(const hostkit::HostSettings& settings = {});

// A set-up as a chunk: the fixed block of state (its sizes and total filled in), then the row
// blocks in row order.
Bytes chunkOf(control::ControlSnapshot state, const std::vector<Bytes>& rowBlocks);
// A row of state hosting the fixture library, loaded.
void hostFixture(control::ControlSnapshot& state, int row, const char* fixture);
Bytes floats(std::initializer_list<float> values);

// The i-th living instance of a fixture library in this process (tests/plugins/fixtures.h).
vst::AEffect* fixtureInstance(const char* fixture, int index = 0);
vst::intptr command(vst::AEffect* effect, vst::int32 command, vst::intptr value = 0,
                    void* ptr = nullptr, float opt = 0.0f);

// The hub's flags for Client number n (0-based).
bool clientLinked(int n);
int clientOwner(int n);

// Host-side audio: channels x frames.
using Audio = ctltest::Block;
Audio signal(int channels, int frames, int offset = 0);

}  // namespace ctlhost
