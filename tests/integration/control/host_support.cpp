/*
 * Loads a Control through the host kit and finds the plug-in object behind it by comparing the
 * hub's control slots before and after the load. Set-ups are built as chunks, a fixed block of
 * state followed by the row blocks, and reach the plug-in through Control::restore. Slot scans and
 * Client queries share one hub binding held in a static.
 */
#include "tests/integration/control/host_support.h"

#include <cmath>
#include <cstring>

#include "hub/hub_binding.h"
#include "hub/instance_table.h"
#include "platform/library.h"
#include "tests/plugins/fixtures.h"

namespace ctlhost {
namespace {

// Bound on first use and not deleted, so it stays usable during static destruction.
CHubBinding& hub() {
  static CHubBinding* binding = [] {
    auto* b = new CHubBinding();
    b->loadFrom(hostkit::libraryPath("LumoSys"), "test", "hub");
    return b;
  }();
  return *binding;
}

// An unreadable table gives null instead of being skipped, so an index here is a slot number and
// two scans compare position by position.
std::vector<CPlugin*> publishedControls() {
  std::vector<CPlugin*> objects;
  // The deliverable is this test's own build: its table's handle is its plug-in object.
  for (int slot = 0; slot < kHubMaxControls; ++slot) {
    const LumoInstanceTable* table = readableTable(hub().controlObject(slot));
    objects.push_back(table ? static_cast<CPlugin*>(static_cast<CPluginBase*>(table->instance))
                            : nullptr);
  }
  return objects;
}

}  // namespace

void Control::set(int index, float value) {
  host->setParameter(index, value);
}
float Control::get(int index) {
  return host->getParameter(index);
}
Bytes Control::chunk() {
  return host->getChunk(true);
}
vst::intptr Control::restore(const Bytes& bytes) {
  return host->dispatch(vst::effSetChunk, 1, static_cast<vst::intptr>(bytes.size()),
                        const_cast<std::uint8_t*>(bytes.data()));
}

Control loadControl(const hostkit::HostSettings& settings) {
  Control c;
  // Must run before the load: the new object is known only by its slot having changed.
  const std::vector<CPlugin*> before = publishedControls();
  std::string error;
  c.host = hostkit::load(hostkit::libraryPath("LumoControl"), &error, settings);
  // After a failed load both host and object are null; set, get, chunk and restore dereference
  // host, so callers check it first.
  if (!c.host) return c;
  c.host->start();
  const std::vector<CPlugin*> after = publishedControls();
  for (std::size_t slot = 0; slot < after.size(); ++slot)
    if (after[slot] && after[slot] != before[slot]) c.object = after[slot];
  return c;
}

// The snapshot is a copy, so the caller's stays as it was. Blocks of 8 and 4 bytes give row sizes
// 8, 4, 0 and so on, and a total of kControlStateSize + 12. Pass at most kRows blocks, since only
// those are counted.
Bytes chunkOf(control::ControlSnapshot state, const std::vector<Bytes>& rowBlocks) {
  std::int32_t total = static_cast<std::int32_t>(control::kControlStateSize);
  for (int r = 0; r < control::kRows; ++r) {
    const std::size_t size = r < static_cast<int>(rowBlocks.size()) ? rowBlocks[r].size() : 0;
    state.rowBlockSize[r] = static_cast<std::int32_t>(size);
    total += state.rowBlockSize[r];
  }
  state.totalSize = total;
  Bytes chunk(control::kControlStateSize);
  control::encodeControlState(state, chunk.data());
  for (const Bytes& b : rowBlocks) chunk.insert(chunk.end(), b.begin(), b.end());
  return chunk;
}

void hostFixture(control::ControlSnapshot& state, int row, const char* fixture) {
  state.rows[row].loaded = 1;
  const std::string path = hostkit::libraryPath(fixture);
  std::strncpy(state.rows[row].path, path.c_str(), sizeof(state.rows[row].path) - 1);
}

Bytes floats(std::initializer_list<float> values) {
  Bytes bytes(values.size() * 4);
  std::size_t at = 0;
  for (float v : values) {
    std::memcpy(bytes.data() + at, &v, 4);
    at += 4;
  }
  return bytes;
}

vst::AEffect* fixtureInstance(const char* fixture, int index) {
  // The library is the one the Control's row loaded: loading it again only counts a reference.
  void* library = platform::loadLibrary(hostkit::libraryPath(fixture).c_str());
  if (!library) return nullptr;
  auto proc = reinterpret_cast<fixtures::InstanceProc>(
      platform::findSymbol(library, fixtures::kInstanceExport));
  vst::AEffect* effect = proc ? proc(index) : nullptr;
  // Gives back only the reference taken here; the returned effect stays valid while the row keeps
  // the library loaded.
  platform::freeLibrary(library);
  return effect;
}

// A null effect gives 0, so the result of fixtureInstance can be passed straight in.
vst::intptr command(vst::AEffect* effect, vst::int32 cmd, vst::intptr value, void* ptr, float opt) {
  if (!effect) return 0;
  return effect->dispatcher(effect, vst::effVendorSpecific, cmd, value, ptr, opt);
}

bool clientLinked(int n) {
  return hub().clientLinked(n);
}
int clientOwner(int n) {
  return hub().clientOwner(n);
}

// Channel c runs at c + 1 times the base frequency, which makes swapped channels show. An offset
// of 256 continues the wave where a 256-frame block ended.
Audio signal(int channels, int frames, int offset) {
  Audio a(channels, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      a.data[c][i] =
          0.5f * std::sin(0.013f * static_cast<float>(i + offset) * static_cast<float>(c + 1));
  return a;
}

}  // namespace ctlhost
