// A small plug-in object for the hub tests: it owns a registry of its kind and forwards the
// four message operations to it, the way the Control and the Client do.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin_base.h"
#include "hub/instance_registry.h"
#include "platform/library.h"
#include "platform/module_path.h"

// The test program's folder (bin/), separator included, and a library file there.
inline std::string binFolder() {
  char own[2048];
  platform::getOwnModulePath(own, sizeof(own));
  std::string path(own);
  return path.substr(0, path.find_last_of(platform::pathSeparator()) + 1);
}

inline std::string binFile(const char* base) {
  return binFolder() + base + platform::libraryExtension();
}

class CTestInstance : public CPluginBase {
 public:
  // Binds the hub beside the test program (bin/), or hubPath when given, and registers.
  explicit CTestInstance(InstanceKind kind, const std::string& hubPath = std::string())
      : mRegistry(this, kind) {
    if (hubPath.empty()) {
      mRegistry.open();
    } else {
      mRegistry.openWith(hubPath);
    }
  }
  ~CTestInstance() override { mRegistry.close(); }

  CInstanceRegistry& registry() { return mRegistry; }
  bool isControl() const { return mRegistry.kind() == InstanceKind::kControl; }

  bool routePut(void* message) override { return mRegistry.routePut(message); }
  bool routeGet(void* message) override { return mRegistry.routeGet(message); }
  bool answerGet(void* message) override { return mRegistry.answerGet(message); }
  bool acceptPut(void* message) override {
    switch (mRegistry.acceptPut(message)) {
      case PutResult::kRefused: return false;
      case PutResult::kLinkTableTaken: linkRefreshes.fetch_add(1); return true;
      case PutResult::kRenumbered:
        announcements.fetch_add(1);
        announced.store(mRegistry.number());
        return true;
      case PutResult::kAccepted: return true;
    }
    return false;
  }

  void showParameter(int, float) override {}
  CParamContainer* getParamContainer() override { return nullptr; }
  bool getEffectName(char* text) override {
    text[0] = 0;
    return true;
  }
  void onSuspendChanged(bool) override {}
  void processAudio(void**, void**, int, int, int, int, int) override {}

  std::atomic<int> linkRefreshes{0};
  std::atomic<int> announcements{0};
  std::atomic<int> announced{-1};
  // For link tests: Clients inside this Control's services, and whether it expects them.
  std::atomic<int> inside{0};
  std::atomic<bool> accepting{false};

 private:
  CInstanceRegistry mRegistry;
};

using InstanceList = std::vector<std::unique_ptr<CTestInstance>>;
