// The whole way a musician goes with the Control's editor, through the host kit's editor host
// (natively the headless window; on Windows the real window, its popup menus and the file
// dialog): load the fixture gain into row 1 through the plug-in menu and the file dialog, link
// the row to a Client through its Client menu, assign slot 1 to the gain, drag the slot's
// fader and hear the Client's track change; the host recorded the gesture and the
// automation. Then save, close everything, restore into a fresh Control, open its editor and
// compare its Main page with the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/editor/control_layout.h"
#include "control/engine_index.h"
#include "control/plugin.h"
#include "hosting/hosted_plugin.h"
#include "tests/integration/control/host_support.h"
#include "tools/hostkit/hostkit.h"

namespace {

using namespace control;

// Client positions (rows from the top) of the Main page's widgets in row 1, slot 1: the middle
// of each.
constexpr int kPageHeight = 596;
int clientY(int y, int height) {
  return kPageHeight - 1 - (y + height / 2);
}
constexpr int kPluginMenuX = 76 + 100, kPluginMenuY = 501, kMenuHeight = 15;
constexpr int kClientMenuX = 7 + 17, kClientMenuY = 501;
constexpr int kSlotTargetX = 310 + 30, kSlotTargetY = 537;
constexpr gui::CRect kFader = control::layout::main_page::slotFader(0, 0);
constexpr int kFaderX = kFader.x, kFaderY = kFader.y, kFaderHeight = kFader.height,
              kFaderTravel = kFader.width - 9;
constexpr int kMidiTabX = 69 + 34, kMainTabX = 34, kTabY = 9;

// The gain the Client's track hears: output over input of one block.
float trackGain(hostkit::CPlugin& client) {
  ctlhost::Audio in = ctlhost::signal(2, 256), out(2, 256);
  client.process(in.ptrs(), out.ptrs(), 256);
  return out.data[0][100] / in.data[0][100];
}

// Presses closer together than the editor's double-press time count as one.
void pauseThenClick(hostkit::CEditorHost& editor, int x, int y) {
  editor.runTicks(3);
  editor.click(x, y);
}

// What the editor shows now.
std::vector<std::uint8_t> shown(hostkit::CEditorHost& editor) {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  EXPECT_TRUE(editor.capture(&rgba, &width, &height));
  return rgba;
}

// The Main page as shown after a page change (a full redraw).
std::vector<std::uint8_t> mainPage(hostkit::CEditorHost& editor) {
  pauseThenClick(editor, kMidiTabX, kTabY);
  pauseThenClick(editor, kMainTabX, kTabY);
  editor.runTicks(3);
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  EXPECT_TRUE(editor.capture(&rgba, &width, &height));
  EXPECT_EQ(width, 868);
  EXPECT_EQ(height, kPageHeight);
  return rgba;
}

TEST(ControlEditorJourney, FromAnEmptyRowToASharedGainSavedAndRestored) {
  std::string error;
  std::unique_ptr<hostkit::CPlugin> client =
      hostkit::load(hostkit::libraryPath("LumoClient"), &error);
  ASSERT_NE(client, nullptr) << error;
  client->start();
  const std::string gain = hostkit::libraryPath("fx_gain");

  ctlhost::Bytes saved;
  std::vector<std::uint8_t> firstPage;
  {
    ctlhost::Control control = ctlhost::loadControl();
    ASSERT_NE(control.host, nullptr);
    std::unique_ptr<hostkit::CEditorHost> editor =
        hostkit::CEditorHost::open(*control.host, &error);
    ASSERT_NE(editor, nullptr) << error;
    EXPECT_NEAR(trackGain(*client), 1.0f, 1e-6f);  // not linked: passed through

    editor->answerFileDialog(gain.c_str());
    editor->answerMenu("open...");
    pauseThenClick(*editor, kPluginMenuX, clientY(kPluginMenuY, kMenuHeight));
    EXPECT_EQ(editor->fileDialogsOpened(), 1);
    ASSERT_TRUE(control.object->isRowLoaded(0));

    // The only Client of this process has number 0, which its menu item shows as 001.
    editor->answerMenu("001");
    pauseThenClick(*editor, kClientMenuX, clientY(kClientMenuY, kMenuHeight));
    EXPECT_TRUE(ctlhost::clientLinked(0))
        << "link " << control.get(RowClient(0)) << ", menus " << editor->menusOpened();

    editor->answerMenu("Gain");
    pauseThenClick(*editor, kSlotTargetX, clientY(kSlotTargetY, kMenuHeight));
    const float start = control.get(SlotParam(0));
    EXPECT_NEAR(trackGain(*client), 2.0f * start, 1e-4f);

    // The handle, then 14 pixels to the left.
    control.host->record().clear();
    int x = kFaderX + static_cast<int>(std::lround(start * kFaderTravel)) + 4;
    const int y = clientY(kFaderY, kFaderHeight);
    editor->runTicks(3);
    editor->mouseDown(x, y);
    for (int step = 0; step < 2; ++step) editor->mouseMove(x -= 7, y);
    editor->mouseUp(x, y);
    const float moved = control.get(SlotParam(0));
    EXPECT_NEAR(moved, start - 14.0f / kFaderTravel, 0.02f);
    EXPECT_NEAR(trackGain(*client), 2.0f * moved, 1e-4f);
    {
      hostkit::HostRecord& record = control.host->record();
      std::lock_guard<std::mutex> lock(record.mutex);
      EXPECT_EQ(record.beginEdit, std::vector<int>{SlotParam(0)});
      EXPECT_EQ(record.endEdit, std::vector<int>{SlotParam(0)});
    }
    const auto automation = control.host->record().automationSnapshot();
    EXPECT_TRUE(std::any_of(
        automation.begin(), automation.end(),
        [](const hostkit::HostRecord::Automation& a) { return a.index == SlotParam(0); }));

    firstPage = mainPage(*editor);
    saved = control.chunk();
    editor.reset();
  }
  EXPECT_NEAR(trackGain(*client), 1.0f, 1e-6f);  // the Control is gone

  ctlhost::Control fresh = ctlhost::loadControl();
  ASSERT_NE(fresh.host, nullptr);
  ASSERT_EQ(fresh.restore(saved), 1);
  EXPECT_NEAR(trackGain(*client), 2.0f * fresh.get(SlotParam(0)), 1e-4f);
  std::unique_ptr<hostkit::CEditorHost> editor = hostkit::CEditorHost::open(*fresh.host, &error);
  ASSERT_NE(editor, nullptr) << error;
  const std::vector<std::uint8_t> again = mainPage(*editor);
  ASSERT_EQ(again.size(), firstPage.size());
  EXPECT_TRUE(again == firstPage) << "the restored Main page differs from the first";
}

// A host that opens the editor before it hands back the saved project (as some do): the
// editor then shows on every page what an editor opened after the restore shows, pixel for
// pixel, the page it showed during the restore included.
TEST(ControlEditorJourney, EditorOpenDuringARestoreShowsWhatOneOpenedAfterItShows) {
  const std::string gain = hostkit::libraryPath("fx_gain");
  ctlhost::Bytes saved;
  {
    ctlhost::Control project = ctlhost::loadControl();
    ASSERT_NE(project.host, nullptr);
    ASSERT_EQ(project.object->loadRow(0, gain.c_str(), false), 0);
    ASSERT_EQ(project.object->loadRow(2, gain.c_str(), false), 0);
    project.set(SlotTarget(SlotOf(0, 0)), 1.0f);
    project.set(SlotParam(SlotOf(0, 0)), 0.7f);
    project.set(SlotTarget(SlotOf(2, 3)), 1.0f);
    project.set(Bypass(2), 1.0f);
    project.set(SlotMidiCC(SlotOf(0, 0)), 74.0f);
    project.set(SlotMidiOn(SlotOf(0, 0)), 1.0f);
    saved = project.chunk();
  }
  // The tabs' x, at the top of every page: MIDI, Knobs and About in turn, then Main.
  const int tabs[] = {kMidiTabX, 138 + 34, 207 + 34, kMainTabX};
  auto everyPage = [&](hostkit::CEditorHost& editor) {
    std::vector<std::vector<std::uint8_t>> pages{shown(editor)};
    for (int tab : tabs) {
      pauseThenClick(editor, tab, kTabY);
      editor.runTicks(70);  // past the resize's redraws
      pages.push_back(shown(editor));
    }
    return pages;
  };
  std::string error;
  std::vector<std::vector<std::uint8_t>> during, after;
  {
    ctlhost::Control control = ctlhost::loadControl();
    ASSERT_NE(control.host, nullptr);
    std::unique_ptr<hostkit::CEditorHost> editor =
        hostkit::CEditorHost::open(*control.host, &error);
    ASSERT_NE(editor, nullptr) << error;
    editor->runTicks(3);
    ASSERT_EQ(control.restore(saved), 1);
    editor->runTicks(3);
    during = everyPage(*editor);
  }
  {
    ctlhost::Control control = ctlhost::loadControl();
    ASSERT_NE(control.host, nullptr);
    ASSERT_EQ(control.restore(saved), 1);
    std::unique_ptr<hostkit::CEditorHost> editor =
        hostkit::CEditorHost::open(*control.host, &error);
    ASSERT_NE(editor, nullptr) << error;
    editor->runTicks(3);
    after = everyPage(*editor);
  }
  const char* names[] = {"Main as it stood", "MIDI", "Knobs", "About", "Main again"};
  ASSERT_EQ(during.size(), after.size());
  for (std::size_t p = 0; p < after.size(); ++p)
    EXPECT_TRUE(during[p] == after[p]) << names[p] << " differs";
}

// Shift-click on E brings the hosted editor's window back to the centre in one click, also
// while it is open, and keeps it open; a plain click on an open E closes it.
TEST(ControlEditorJourney, ShiftClickOnAnOpenEditorButtonCentresTheWindowAndKeepsItOpen) {
  ctlhost::Control control = ctlhost::loadControl();
  ASSERT_NE(control.host, nullptr);
  ASSERT_EQ(control.object->loadRow(0, hostkit::libraryPath("fx_editor").c_str(), false), 0);
  std::string error;
  std::unique_ptr<hostkit::CEditorHost> editor = hostkit::CEditorHost::open(*control.host, &error);
  ASSERT_NE(editor, nullptr) << error;
  const gui::CPoint e = control::layout::main_page::editorButton(0);
  const int x = e.x + 8, y = clientY(e.y, 16);
  CHostedPlugin* hosted = control.object->rowPlugin(0);
  ASSERT_NE(hosted, nullptr);
  pauseThenClick(*editor, x, y);
  if (!hosted->IsEditorOpen()) GTEST_SKIP() << "no window system for hosted editors here";
  constexpr int kShift = 1;
  for (int i = 0; i < 2; ++i) {
    editor->runTicks(3);
    editor->click(x, y, 1, kShift);
    EXPECT_TRUE(hosted->IsEditorOpen()) << "Shift-click " << i + 1;
  }
  // The button still shows the window open: a plain click closes it.
  pauseThenClick(*editor, x, y);
  EXPECT_FALSE(hosted->IsEditorOpen());
}

}  // namespace
