/*
 * Checks the platform layer through its public calls: bounded text copies, module paths, library
 * loading, the message box hook, two kinds of lock, ticks, the clipboard, registry reads and the
 * linked libpng. Each test stands alone, and those that change process-wide state, such as the
 * message box hook or environment variables, put it back before they end. The last test exists
 * only off Windows, where a registry read is answered from VST_PATH, HOME and the system folder.
 */
#include <gtest/gtest.h>
#include <png.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/bounded_text.h"
#include "platform/clipboard.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/module_path.h"
#include "platform/recursive_lock.h"
#include "platform/registry.h"
#include "platform/spin_lock.h"
#include "platform/ticks.h"

TEST(Platform, ABoundedCopyCutsTerminatesAndNeverWritesPastTheField) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t size;
    const char* field;  // what the field holds after the copy; null: left alone
    // Characters copied without the closing zero: "gain" into 4 bytes leaves "gai" and counts 3.
    std::size_t copied;
  } cases[] = {
      {"fits", "gain", 8, "gain", 4},
      {"exactly fits with its zero", "gain", 5, "gain", 4},
      {"cut to the field", "gain", 4, "gai", 3},
      {"a one-byte field holds the zero", "gain", 1, "", 0},
      {"a null text copies as empty", nullptr, 8, "", 0},
      {"a field of no bytes is left alone", "gain", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Larger than the largest size in the table, so there are marker bytes behind the field in
    // each case.
    char field[10];
    std::memset(field, '#', sizeof(field));
    EXPECT_EQ(platform::copyBounded(field, c.size, c.text), c.copied) << c.name;
    if (c.field) {
      EXPECT_STREQ(field, c.field) << c.name;
    }
    // Bytes from size onward must still hold the marker: for size 4 these are 4 to 9, for size 0
    // the whole array.
    for (std::size_t i = c.size; i < sizeof(field); ++i) EXPECT_EQ(field[i], '#') << c.name;
  }
  // The text is read no further than the field holds: here it has no zero at all.
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  char field[3];
  EXPECT_EQ(platform::copyBounded(field, sizeof(field), unterminated), 2u);
  EXPECT_STREQ(field, "ab");
  // A null field copies nothing even when its stated size is not zero.
  EXPECT_EQ(platform::copyBounded(nullptr, 8, "gain"), 0u);
}

TEST(Platform, OwnModulePathNamesThisExecutable) {
  char path[2048];
  std::size_t n = platform::getOwnModulePath(path, sizeof(path));
  ASSERT_GT(n, 0u);
  EXPECT_NE(std::string(path).find("platform_test"), std::string::npos);
  // Too short for the path: the call must give 0 and an empty string, not a cut path that names
  // something else.
  char tiny[4];
  EXPECT_EQ(platform::getOwnModulePath(tiny, sizeof(tiny)), 0u);
  EXPECT_EQ(tiny[0], 0);
}

TEST(Platform, MissingLibraryReportsTheSystemsReason) {
  std::string error;
  EXPECT_EQ(platform::loadLibrary("no-such-library-here.bin", &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Null handles are accepted: the lookup gives null, and freeing one must simply return.
  EXPECT_EQ(platform::findSymbol(nullptr, "x"), nullptr);
  platform::freeLibrary(nullptr);
}

TEST(Platform, MessageBoxHookCapturesCaptionAndText) {
  std::string caption, text;
  platform::setMessageBoxHook([&](const char* c, const char* t) {
    caption = c;
    text = t;
  });
  platform::showMessageBox("Korvane", "hello");
  // The hook holds references to the two local strings, so it has to go before they leave scope.
  platform::setMessageBoxHook({});
  EXPECT_EQ(caption, "Korvane");
  EXPECT_EQ(text, "hello");
}

TEST(Platform, RecursiveLockReentersOnItsOwnThreadAndExcludesOthers) {
  platform::CRecursiveLock lock;
  lock.enter();
  lock.enter();
  bool other = true;
  // The attempt needs a second thread, because the owner would simply enter again. If it does get
  // the lock it leaves at once, so that no thread ends while holding it.
  std::thread([&] {
    other = lock.tryEnter();
    if (other) lock.leave();
  }).join();
  EXPECT_FALSE(other);
  // Two enters need two leaves; only after the second can the other thread get in.
  lock.leave();
  lock.leave();
  std::thread([&] {
    other = lock.tryEnter();
    if (other) lock.leave();
  }).join();
  EXPECT_TRUE(other);
}

TEST(Platform, SpinLockKeepsACounterExact) {
  platform::CSpinLock lock;
  // A plain long on purpose: without mutual exclusion, increments from the 4 threads could overlap
  // and the sum fall short of 4 * 20000 = 80000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        platform::CSpinScope scope(lock);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(Platform, SleepAdvancesTheTickCount) {
  std::uint32_t start = platform::tickMs();
  platform::sleepMs(60);
  // Half the requested time is enough: losing one 16 ms step from 60 still leaves 44.
  EXPECT_GE(platform::tickMs() - start, 30u);  // tick granularity is up to 16 ms
}

TEST(Platform, ClipboardHoldsPlainText) {
  // A machine without a usable clipboard skips the test instead of failing it.
  if (!platform::setClipboardText("in 0: <no data>\n")) GTEST_SKIP() << "no clipboard here";
  EXPECT_EQ(platform::getClipboardText(), "in 0: <no data>\n");
}

TEST(Platform, MissingRegistryValueReadsEmpty) {
  EXPECT_EQ(platform::readRegistryString("SOFTWARE\\LumoNoSuchKey", "VSTPluginsPath"), "");
}

TEST(Platform, LibpngIsLinkedForThisToolchain) {
  // Compares three characters only, so any 1.6 release passes.
  EXPECT_EQ(std::strncmp(png_get_libpng_ver(nullptr), "1.6", 3), 0);
}

#ifndef _WIN32
// The plug-in folder that the Windows registry holds follows the Linux hosts' convention here.
TEST(Platform, ThePluginFolderIsTheFirstVstPathEntryThenTheHomeFolderThenTheSystemOne) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string home = ::testing::TempDir() + "lumo_home_" + std::to_string(getpid());
  mkdir(home.c_str(), 0700);
  const std::string ownFolder = home + "/.vst";
  const char* savedPath = std::getenv("VST_PATH");
  const char* savedHome = std::getenv("HOME");
  // Copies, because setenv and unsetenv may invalidate what getenv returned. The raw pointers are
  // used later only to tell unset from empty.
  const std::string keepPath = savedPath ? savedPath : "", keepHome = savedHome ? savedHome : "";
  struct stat info {};
  // The last fallback depends on the machine: the system folder if it exists, otherwise an empty
  // result.
  const std::string system = stat("/usr/lib/vst", &info) == 0 ? "/usr/lib/vst" : "";
  // An entry in VST_PATH wins without having to exist: "/only" is expected though nothing here
  // creates it. An empty VST_PATH counts as unset.
  struct Case {
    const char* vstPath;  // null: unset
    bool ownFolderExists;
    std::string expected;
  } cases[] = {
      {"/opt/vst:/usr/lib/vst", true, "/opt/vst"},
      {"/only", false, "/only"},
      {"", true, ownFolder},
      {nullptr, true, ownFolder},
      {nullptr, false, system},
  };
  for (const Case& c : cases) {
    if (c.vstPath)
      setenv("VST_PATH", c.vstPath, 1);
    else
      unsetenv("VST_PATH");
    setenv("HOME", home.c_str(), 1);
    // The cases share one folder, so it is made or removed before each read. Making an existing
    // one or removing a missing one fails harmlessly.
    if (c.ownFolderExists)
      mkdir(ownFolder.c_str(), 0700);
    else
      rmdir(ownFolder.c_str());
    EXPECT_EQ(platform::readRegistryString("SOFTWARE\\VST", "VSTPluginsPath"), c.expected)
        << (c.vstPath ? c.vstPath : "(unset)") << " " << c.ownFolderExists;
  }
  // The inner folder goes first, since rmdir removes only empty directories.
  rmdir(ownFolder.c_str());
  rmdir(home.c_str());
  if (savedPath)
    setenv("VST_PATH", keepPath.c_str(), 1);
  else
    unsetenv("VST_PATH");
  if (savedHome)
    setenv("HOME", keepHome.c_str(), 1);
  else
    unsetenv("HOME");
}
#endif
