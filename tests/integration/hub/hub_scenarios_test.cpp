// Many instances in one process, built by two peer modules that each carry their own copy of
// the hub code, the way the Control and the Client deliverables do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/byte_layout.h"
#include "hub/instance_messages.h"
#include "platform/library.h"
#include "platform/module_path.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The + 1 keeps the trailing separator, so callers can append a file name directly. Were no
// separator found, npos + 1 wraps to 0 and the result is an empty string, which makes the names
// relative.
std::string binFolder() {
  char own[2048];
  platform::getOwnModulePath(own, sizeof(own));
  std::string path(own);
  return path.substr(0, path.find_last_of(platform::pathSeparator()) + 1);
}

std::string libraryFile(const std::string& folder, const char* base) {
  return folder + base + platform::libraryExtension();
}

// One loaded peer module and the instances it built.
class CPeerModule {
 public:
  // When the library fails to load, the function pointers stay null and ok() is false. The other
  // methods call through those pointers unchecked, so a test has to assert ok() before it creates
  // anything.
  explicit CPeerModule(const std::string& path) : mLibrary(platform::loadLibrary(path.c_str())) {
    if (!mLibrary) return;
    mCreate = reinterpret_cast<void* (*)(int)>(platform::findSymbol(mLibrary, "peerCreate"));
    mDestroy = reinterpret_cast<void (*)(void*)>(platform::findSymbol(mLibrary, "peerDestroy"));
    mSlot = reinterpret_cast<int (*)(void*)>(platform::findSymbol(mLibrary, "peerSlot"));
    mNumber = reinterpret_cast<int (*)(void*)>(platform::findSymbol(mLibrary, "peerNumber"));
    mBlocked = reinterpret_cast<int (*)(void*)>(platform::findSymbol(mLibrary, "peerBlocked"));
    mNumbering = reinterpret_cast<void (*)(void*, unsigned char*)>(
        platform::findSymbol(mLibrary, "peerNumbering"));
  }
  // Instances go before the library is unloaded, because their code and destructors live in that
  // module. The newest is closed first.
  ~CPeerModule() {
    while (!mInstances.empty()) destroy(mInstances.back());
    platform::freeLibrary(mLibrary);
  }
  // A copy would destroy the same instances and release the same library a second time.
  CPeerModule(const CPeerModule&) = delete;
  CPeerModule& operator=(const CPeerModule&) = delete;

  bool ok() const { return mCreate && mDestroy && mSlot && mNumber && mBlocked && mNumbering; }

  void* create(bool control) {
    void* instance = mCreate(control ? 1 : 0);
    // A failed construction is returned as null but never stored, so the destructor and the
    // numbering check meet only real instances.
    if (instance) mInstances.push_back(instance);
    return instance;
  }
  // Acts only on pointers this module still lists, so an instance closed by a test is not deleted
  // again by the destructor. The pointer is passed by value and stays usable after its list entry
  // is erased.
  void destroy(void* instance) {
    for (auto it = mInstances.begin(); it != mInstances.end(); ++it) {
      if (*it == instance) {
        mInstances.erase(it);
        mDestroy(instance);
        return;
      }
    }
  }
  int slot(void* instance) const { return mSlot(instance); }
  int number(void* instance) const { return mNumber(instance); }
  bool blocked(void* instance) const { return mBlocked(instance) != 0; }
  Bytes numbering(void* instance) const {
    // peerNumbering is given no length and writes hubmsg::kNumberingSize bytes, so this buffer
    // must never be smaller than that.
    Bytes block(600);
    mNumbering(instance, block.data());
    return block;
  }
  const std::vector<void*>& instances() const { return mInstances; }

 private:
  void* mLibrary;
  void* (*mCreate)(int) = nullptr;
  void (*mDestroy)(void*) = nullptr;
  int (*mSlot)(void*) = nullptr;
  int (*mNumber)(void*) = nullptr;
  int (*mBlocked)(void*) = nullptr;
  void (*mNumbering)(void*, unsigned char*) = nullptr;
  // Live instances in creation order. Tests index into it, and erasing one shifts every later
  // instance down by one.
  std::vector<void*> mInstances;
};

// Every registered instance of both modules holds the same lists, and each finds itself in
// them. Returns the shared block.
Bytes expectOneNumbering(const CPeerModule& controls, const CPeerModule& clients) {
  Bytes shared;
  for (const CPeerModule* module : {&controls, &clients}) {
    for (void* instance : module->instances()) {
      // Blocked instances are left out: neither their lists nor their place in them is compared.
      if (module->blocked(instance)) continue;
      const Bytes block = module->numbering(instance);
      // Only the part from byte 20 on has to match between instances. Offsets into the whole block
      // must therefore be reduced by 20 before they are used on this copy, as listed() does.
      const Bytes lists(block.begin() + 20, block.end());
      // The first unblocked instance supplies the reference for all later ones, across both
      // modules. With no such instance the result stays empty.
      if (shared.empty()) shared = lists;
      EXPECT_EQ(lists, shared);
      // The offset counts from the start of the whole block, which is why the read below uses
      // block and not lists.
      const std::size_t at = module == &controls
                                 ? hubmsg::controlNumberOffset(module->slot(instance))
                                 : hubmsg::clientNumberOffset(module->slot(instance));
      EXPECT_EQ(framework::CLayoutReader(block.data(), block.size()).i32(at),
                module->number(instance));
    }
  }
  return shared;
}

// Collects the numbers in use from count four-byte entries. The argument first is an offset in the
// whole block, so entry 3 is read at first - 20 + 12. Negative entries count as unused, and a
// number listed twice collapses into one, which makes the set smaller than expected.
std::set<int> listed(const Bytes& lists, std::size_t first, int count) {
  std::set<int> numbers;
  for (int i = 0; i < count; ++i) {
    const int n = framework::CLayoutReader(lists.data(), lists.size())
                      .i32(first - 20 + 4 * static_cast<std::size_t>(i));
    if (n >= 0) numbers.insert(n);
  }
  return numbers;
}

std::set<int> range(int count) {
  std::set<int> all;
  for (int i = 0; i < count; ++i) all.insert(i);
  return all;
}

void setBoxLog(const std::string& path) {
#if defined(_WIN32)
  // On Windows an empty value removes the variable, so setBoxLog("") has the same effect as the
  // unsetenv branch.
  _putenv_s("LUMO_MESSAGEBOX_LOG", path.c_str());
#else
  if (path.empty()) {
    unsetenv("LUMO_MESSAGEBOX_LOG");
  } else {
    setenv("LUMO_MESSAGEBOX_LOG", path.c_str(), 1);
  }
#endif
}

// A file that can't be opened reads as an empty string, so a log that was never written shows up
// as a failed comparison. Binary mode keeps the line ends as they were written.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch folder under bin/, emptied first and removed afterwards.
class CScratchFolder {
 public:
  explicit CScratchFolder(const char* name) : mPath(binFolder() + name) {
    fs::remove_all(mPath);
    fs::create_directories(mPath);
  }
  ~CScratchFolder() {
    // The overload with an error code is used because a destructor must not throw. Anything left
    // behind is cleared by the next constructor using the same name.
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
  }
  std::string folder() const { return mPath + platform::pathSeparator(); }
  void copyIn(const char* base) const {
    fs::copy_file(libraryFile(binFolder(), base), libraryFile(folder(), base),
                  fs::copy_options::overwrite_existing);
  }

 private:
  std::string mPath;
};

}  // namespace

TEST(HubAcrossModules, SixteenControlsAndHundredTwentyEightClientsShareOneNumbering) {
  CPeerModule controls(libraryFile(binFolder(), "HubPeerControl"));
  CPeerModule clients(libraryFile(binFolder(), "HubPeerClient"));
  ASSERT_TRUE(controls.ok());
  ASSERT_TRUE(clients.ok());
  for (int i = 0; i < 16; ++i) {
    void* control = controls.create(true);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(controls.number(control), i);
    void* client = clients.create(false);  // interleaved, so that each kind hears of the other
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clients.number(client), i);
  }
  for (int i = 16; i < 128; ++i) {
    void* client = clients.create(false);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(clients.slot(client), i);
    EXPECT_EQ(clients.number(client), i);
  }
  // The 17th Control and the 129th Client: one more of each kind than the numbering holds.
  void* extraControl = controls.create(true);
  void* extraClient = clients.create(false);
  ASSERT_NE(extraControl, nullptr);  // still an instance, passing its audio through
  ASSERT_NE(extraClient, nullptr);
  EXPECT_TRUE(controls.blocked(extraControl));
  EXPECT_TRUE(clients.blocked(extraClient));
  Bytes shared = expectOneNumbering(controls, clients);
  EXPECT_EQ(listed(shared, hubmsg::kClientNumbersOffset, 128), range(128));
  EXPECT_EQ(listed(shared, hubmsg::kControlNumbersOffset, 16), range(16));
  // Both blocked instances leave before any slot is freed, so the steps below involve registered
  // instances only.
  controls.destroy(extraControl);
  clients.destroy(extraClient);

  // Close Clients 10 and 20 and a Control; the next ones take the freed slots and numbers.
  clients.destroy(clients.instances()[20]);
  clients.destroy(clients.instances()[10]);
  controls.destroy(controls.instances()[3]);
  expectOneNumbering(controls, clients);
  void* client = clients.create(false);
  // Slots 10 and 20 are both free at this point, and the new Client is expected in the lower one.
  EXPECT_EQ(clients.slot(client), 10);
  EXPECT_EQ(clients.number(client), 10);
  void* control = controls.create(true);
  EXPECT_EQ(controls.slot(control), 3);
  EXPECT_EQ(controls.number(control), 3);
  shared = expectOneNumbering(controls, clients);
  // 128 Clients less the two closed plus the one reopened gives 127 different numbers; 20 is still
  // free.
  EXPECT_EQ(listed(shared, hubmsg::kClientNumbersOffset, 128).size(), 127u);
}

TEST(HubAcrossModules, ACopyOfTheHubInAnotherFolderKeepsATableOfItsOwn) {
  // Declared outside the inner block so that both modules are unloaded before the folder is
  // deleted. Windows refuses to delete a library that is still loaded.
  CScratchFolder copy("hub-copy");
  copy.copyIn("HubPeerControl");
  // The peer looks for LumoSys beside its own file, so the copied module binds to this copy and
  // not to the one in bin/.
  copy.copyIn("LumoSys");
  {
    CPeerModule here(libraryFile(binFolder(), "HubPeerControl"));
    CPeerModule there(libraryFile(copy.folder(), "HubPeerControl"));
    ASSERT_TRUE(here.ok());
    ASSERT_TRUE(there.ok());
    void* a = here.create(true);
    void* b = here.create(true);
    void* c = there.create(true);
    EXPECT_EQ(here.number(a), 0);
    EXPECT_EQ(here.number(b), 1);
    EXPECT_EQ(there.slot(c), 0);  // the copy's own hub had nobody
    EXPECT_EQ(there.number(c), 0);
  }
}

TEST(HubAcrossModules, MissingHubShowsBothBoxesAndGivesNoInstance) {
  // Each expected text holds two lines, one per message box, with title and message parted by a
  // tab. The first comes from loading the hub, the second from the constructor reporting that
  // failure again.
  struct Case {
    const char* module;
    bool control;
    const char* expected;
  };
  const Case cases[] = {
      {"HubPeerClient", false,
       "Korvane: LumoClient\tThe bundled dynamic library is missing. CPluginClient::LoadDll - "
       "Please contact Korvane technical support.\n"
       "Korvane: LumoClient\tUnable to initialize this instance. CPluginClient::CPluginClient - "
       "Please contact Korvane technical support.\n"},
      {"HubPeerControl", true,
       "Korvane: LumoControl\tThe bundled dynamic library is missing. CPlugin::LoadDll - Please "
       "contact Korvane technical support.\n"
       "Korvane: LumoControl\tUnable to initialize this instance. CPlugin::CPlugin - Please "
       "contact Korvane technical support.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    CScratchFolder alone("hub-missing");
    // Only the peer module is copied. Without LumoSys beside it, loading the hub has to fail.
    alone.copyIn(c.module);
    const std::string log = binFolder() + "hub-missing-boxes.txt";
    // A log left by an earlier run or by the previous case would otherwise mix with the text
    // compared below.
    std::remove(log.c_str());
    setBoxLog(log);
    {
      CPeerModule module(libraryFile(alone.folder(), c.module));
      ASSERT_TRUE(module.ok());
      // The constructor throws after its boxes, and peerCreate turns the exception into null so
      // that it never crosses the C interface.
      EXPECT_EQ(module.create(c.control), nullptr);
    }
    setBoxLog("");
    EXPECT_EQ(readFile(log), c.expected);
    std::remove(log.c_str());
  }
}
