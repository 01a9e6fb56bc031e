// A peer plug-in module for the hub scenarios: like a deliverable, it carries its own copy of
// the hub binding and the registry, finds LumoSys beside its own file, and builds plug-in
// objects that register there. Its C functions stand in for the entry point.
#include <cstring>

#include "framework/errors.h"
#include "framework/plugin_base.h"
#include "hub/instance_registry.h"

#if defined(_WIN32)
#define PEER_EXPORT extern "C" __declspec(dllexport)
#else
#define PEER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

class CPeerInstance : public CPluginBase {
 public:
  // The second construction stage as the Control and the Client run it: a failure of the hub
  // is reported once more as the constructor's own.
  explicit CPeerInstance(InstanceKind kind) : mRegistry(this, kind) {
    try {
      mRegistry.open();
    } catch (...) {
      framework::reportAndThrow(
          framework::kErrorInitInstance, mRegistry.caption(),
          kind == InstanceKind::kControl ? "CPlugin::CPlugin" : "CPluginClient::CPluginClient");
    }
  }
  ~CPeerInstance() override { mRegistry.close(); }

  CInstanceRegistry& registry() { return mRegistry; }

  bool routePut(void* message) override { return mRegistry.routePut(message); }
  bool routeGet(void* message) override { return mRegistry.routeGet(message); }
  bool answerGet(void* message) override { return mRegistry.answerGet(message); }
  bool acceptPut(void* message) override {
    return mRegistry.acceptPut(message) != PutResult::kRefused;
  }

  void showParameter(int, float) override {}
  CParamContainer* getParamContainer() override { return nullptr; }
  bool getEffectName(char* text) override {
    text[0] = 0;
    return true;
  }
  void onSuspendChanged(bool) override {}
  void processAudio(void**, void**, int, int, int, int, int) override {}

 private:
  CInstanceRegistry mRegistry;
};

CPeerInstance* peer(void* instance) { return static_cast<CPeerInstance*>(instance); }

}  // namespace

// A new instance of a Control (control != 0) or a Client; null when construction failed,
// after its message boxes.
PEER_EXPORT void* peerCreate(int control) {
  try {
    return new CPeerInstance(control ? InstanceKind::kControl : InstanceKind::kClient);
  } catch (...) {
    return nullptr;
  }
}

PEER_EXPORT void peerDestroy(void* instance) { delete peer(instance); }

PEER_EXPORT int peerSlot(void* instance) { return peer(instance)->registry().slot(); }

PEER_EXPORT int peerNumber(void* instance) { return peer(instance)->registry().number(); }

PEER_EXPORT int peerBlocked(void* instance) { return peer(instance)->registry().isBlocked(); }

// Copies the instance's 600-byte numbering block out.
PEER_EXPORT void peerNumbering(void* instance, unsigned char* block) {
  peer(instance)->registry().numbering().writeTo(block, hubmsg::kNumberingSize);
}
