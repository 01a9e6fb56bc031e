/*
 * Gives the Control's tests their surroundings: fixture libraries, the shared hub, a linked
 * Client, audio signals and chunks as plain bytes. The Client takes each block through the
 * registry's linked call and falls back to copying input to output when no Control answers. The
 * signal is a pure function of channel and frame, so expected output can be recomputed.
 */
#include "tests/unit/control/support.h"

#include <cmath>
#include <cstring>

#include "framework/pass_through.h"
#include "platform/library.h"
#include "tools/hostkit/hostkit.h"

namespace ctltest {

std::string fixturePath(const char* baseName) {
  return hostkit::libraryPath(baseName);
}

CHubBinding& hub() {
  // Created on first use and kept until the process ends, so no destructor runs at exit while
  // other objects may still use the hub.
  static CHubBinding* binding = [] {
    auto* b = new CHubBinding();
    b->loadFrom(hostkit::binDir() + "LumoSys" + platform::libraryExtension(), "test", "hub");
    return b;
  }();
  return *binding;
}

vst::intptr fixtureCommand(CHostedPlugin* plugin, vst::int32 command, vst::intptr value, void* ptr,
                           float opt) {
  vst::AEffect* effect = plugin ? plugin->GetEffect() : nullptr;
  if (!effect) return 0;
  return effect->dispatcher(effect, vst::effVendorSpecific, command, value, ptr, opt);
}

int CShowingControl::timesShown(int index, float* last) const {
  int times = 0;
  for (const Shown& s : shown) {
    if (s.index != index) continue;
    ++times;
    // Left untouched when the index was never shown, so the caller's starting value remains.
    if (last) *last = s.value;
  }
  return times;
}

CTestClient::CTestClient() : mRegistry(this, InstanceKind::kClient) {
  mRegistry.open();
}
CTestClient::~CTestClient() {
  mRegistry.close();
}

bool CTestClient::runBlock(float** in, float** out, int channels, int frames) {
  // Each begun call has to be ended on both ways out, since relinking waits for the Client to
  // leave its call.
  const CInstanceRegistry::LinkedCall call = mRegistry.beginLinkedCall();
  const LumoInstanceTable* control = call.control;
  if (!control || !control->processClient) {
    mRegistry.endLinkedCall(call);
    framework::passThrough(in, out, channels, channels, frames);
    return false;
  }
  control->processClient(control->instance, call.number, reinterpret_cast<void**>(in),
                         reinterpret_cast<void**>(out), channels, channels, frames, kFormatFloat32);
  mRegistry.endLinkedCall(call);
  return true;
}

float signal(int c, int i) {
  return 0.5f * std::sin(0.01f * static_cast<float>(i) * static_cast<float>(c + 1)) +
         0.001f * static_cast<float>(c);
}

Block signalBlock(int channels, int frames, int offset) {
  Block b(channels, frames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) b.data[c][i] = signal(c, i + offset);
  return b;
}

std::vector<std::uint8_t> chunkOf(CPlugin& control) {
  void* data = nullptr;
  const int size = control.getChunk(&data, false);
  // The bytes are copied, so they stay usable after the Control is gone.
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

}  // namespace ctltest
