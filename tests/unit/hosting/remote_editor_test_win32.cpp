// The editor of a plug-in in its own process on Windows: the row host shows it in a top-level
// window of its own named after the plug-in, its close box closes it there, and the Control's
// row is told of both.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "hosting/remote_plugin.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

namespace {

TEST(RemoteEditorWin32, OpensInTheRowHostAndItsCloseBoxReachesTheRow) {
  auto owner = std::make_unique<CTestOwner>();
  auto plugin = std::make_unique<CRemoteHostedPlugin>(1, owner.get());
  plugin->SetName("fx_editor");
  ASSERT_EQ(plugin->Load(hostingtest::libraryPath("fx_editor").c_str(), false), kHostedOk);

  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  EXPECT_TRUE(plugin->IsEditorOpen());
  ASSERT_GE(owner->editorStateCount, 1);
  EXPECT_EQ(owner->editorStates[owner->editorStateCount - 1].open, 1);
  HWND window = nullptr;
  for (int i = 0; i < 300 && !window; ++i) {
    window = FindWindowA("MDIClient", "fx_editor");
    if (!window) Sleep(10);
  }
  ASSERT_NE(window, nullptr) << "the row host shows the editor";
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  EXPECT_NE(process, GetCurrentProcessId()) << "in a process of its own";

  // The close box.
  PostMessageA(window, WM_CLOSE, 0, 0);
  // Without a window manager wine may take a few seconds to close a captioned window.
  for (int i = 0; i < 1000 && plugin->IsEditorOpen(); ++i) {
    CRemoteHostedPlugin::IdleRemoteRows();
    Sleep(10);
  }
  EXPECT_FALSE(plugin->IsEditorOpen());
  EXPECT_EQ(owner->editorStates[owner->editorStateCount - 1].open, 0);

  ASSERT_EQ(plugin->OpenEditor(false), kHostedOk);
  plugin->CloseEditor();
  EXPECT_FALSE(plugin->IsEditorOpen());
}

}  // namespace
