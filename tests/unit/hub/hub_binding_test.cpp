// Binding the hub: where it is looked for, and the set-up errors when it cannot be used.
#include "hub/hub_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/module_path.h"
#include "test_instance.h"

namespace {

using Box = std::pair<std::string, std::string>;

// Captures every message box shown while it lives.
class CBoxCapture {
 public:
  CBoxCapture() {
    // The hook keeps this pointer, so it has to come off again before boxes is destroyed; the
    // destructor does that by setting an empty hook.
    platform::setMessageBoxHook(
        [this](const char* caption, const char* text) { boxes.emplace_back(caption, text); });
  }
  ~CBoxCapture() { platform::setMessageBoxHook({}); }
  std::vector<Box> boxes;
};

// Hub files that cannot be used: one missing, one without the entry, one of another version.
std::vector<std::pair<const char*, std::string>> unusableHubs() {
  // Each path names a file in a different state of failure: the first lies in a folder that does
  // not exist, the other two name test libraries in the program's own folder. Callers run the same
  // checks over all three.
  return {{"missing file", binFolder() + "no-such-folder" + platform::pathSeparator() + "LumoSys" +
                               platform::libraryExtension()},
          {"no entry", binFile("HubNoEntry")},
          {"other version", binFile("HubOtherVersion")}};
}

}  // namespace

// Separator and extension are arguments, so the rules of both platforms are tested on either. The
// path is kept up to and including its last separator and the rest is replaced:
// "/a.b/c/LumoControl" becomes "/a.b/c/" plus "LumoSys.so", and neither the dot in the folder nor
// the missing extension changes that.
TEST(HubPath, IsTheOwnModulesFolderAndTheHubsFileName) {
  struct Case {
    const char* modulePath;
    char separator;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"Z:\\vst\\Lumo\\LumoControl_4in_6out.dll", '\\', ".dll", "Z:\\vst\\Lumo\\LumoSys.dll"},
      {"C:\\LumoClient.dll", '\\', ".dll", "C:\\LumoSys.dll"},
      {"/usr/lib/vst/LumoClient.so", '/', ".so", "/usr/lib/vst/LumoSys.so"},
      {"/a.b/c/LumoControl", '/', ".so", "/a.b/c/LumoSys.so"},
      // A slash is no separator on Windows, nor a backslash elsewhere.
      {"Z:\\x\\y/LumoControl.dll", '\\', ".dll", "Z:\\x\\LumoSys.dll"},
      {"/x/y\\LumoControl.so", '/', ".so", "/x/LumoSys.so"},
      // Without a folder the hub is not looked for on the search path.
      {"LumoControl.dll", '\\', ".dll", ""},
      {"", '/', ".so", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hubPathBeside(c.modulePath, c.separator, c.extension), c.expected) << c.modulePath;
  }
  // A null module path gives the same empty answer as a path without a folder.
  EXPECT_EQ(hubPathBeside(nullptr, '/', ".so"), "");
}

TEST(HubBinding, BindsTheHubBesideTheOwnModuleWithoutABox) {
  CBoxCapture capture;
  CHubBinding hub;
  ASSERT_TRUE(hub.load("Korvane: LumoControl", "CPlugin::LoadDll"));
  EXPECT_EQ(hub.path(), binFile("LumoSys"));
  EXPECT_EQ(hub.version(), 0x10102);
  EXPECT_TRUE(capture.boxes.empty());
}

TEST(HubBinding, UnusableHubReportsTheMissingLibraryAndStaysUnbound) {
  for (const auto& [what, path] : unusableHubs()) {
    SCOPED_TRACE(what);
    CBoxCapture capture;
    CHubBinding hub;
    EXPECT_FALSE(hub.loadFrom(path, "Korvane: LumoClient", "CPluginClient::LoadDll"));
    EXPECT_FALSE(hub.isLoaded());
    EXPECT_EQ(hub.version(), 0);
    // Comparing the whole vector also proves that exactly one box was shown. The caption is the
    // second argument of loadFrom, and the third is worked into the text.
    EXPECT_EQ(capture.boxes,
              (std::vector<Box>{{"Korvane: LumoClient",
                                 "The bundled dynamic library is missing. CPluginClient::LoadDll "
                                 "- Please contact Korvane technical support."}}));
  }
}

// The binding is good first and then pointed at an unusable file. The failed call must drop the
// earlier hub too, so path() is empty afterwards and does not still name the first file.
TEST(HubBinding, FailedRebindLeavesNothingBound) {
  CBoxCapture capture;
  CHubBinding hub;
  ASSERT_TRUE(hub.load("c", "t"));
  EXPECT_FALSE(hub.loadFrom(binFile("HubOtherVersion"), "c", "t"));
  EXPECT_FALSE(hub.isLoaded());
  EXPECT_EQ(hub.path(), "");
}

TEST(InstanceSetup, UnusableHubReportsTheMissingLibraryAndThrowsBeforeRegistering) {
  struct Kind {
    InstanceKind kind;
    const char* caption;
    const char* loadText;
  };
  const Kind kinds[] = {
      {InstanceKind::kControl, "Korvane: LumoControl", "CPlugin::LoadDll"},
      {InstanceKind::kClient, "Korvane: LumoClient", "CPluginClient::LoadDll"},
  };
  // This binding stays on the usable hub throughout and serves to read its counts after each
  // failed construction; the instances themselves are given the unusable path.
  CHubBinding observer;
  ASSERT_TRUE(observer.load("c", "t"));
  for (const Kind& k : kinds) {
    for (const auto& [what, path] : unusableHubs()) {
      SCOPED_TRACE(std::string(k.caption) + ", " + what);
      CBoxCapture capture;
      // Starts at a value that differs from the expected 4, so a constructor that does not throw
      // fails the check below as well.
      int thrown = -1;
      try {
        CTestInstance instance(k.kind, path);
        ADD_FAILURE() << "an instance was built";
      } catch (int kind) {
        thrown = kind;
      }
      EXPECT_EQ(thrown, 4);  // the plug-in object's constructor reports and throws on
      EXPECT_EQ(capture.boxes,
                (std::vector<Box>{{k.caption, std::string("The bundled dynamic library is "
                                                          "missing. ") +
                                                  k.loadText +
                                                  " - Please contact Korvane technical "
                                                  "support."}}));
      // A constructor that had raised either count before throwing would show here as a sum other
      // than 0.
      EXPECT_EQ(observer.clientCount() + observer.controlCount(), 0);
    }
  }
}
