// The window's paint loop and mouse routing, driven through the headless window's ticks,
// clock and mouse.
#include <gtest/gtest.h>

#include "core_test_support.h"

namespace {

using guitest::CProbe;
using guitest::CTestEditor;
using Log = std::vector<std::string>;

// One page, one panel over the whole editor, and probes a (10, 10, 20, 20) and b, on top,
// (100, 100, 50, 50); a second page with probe c.
class WindowTest : public ::testing::Test {
 protected:
  // Both pages are built inside the editor's build callback, which openHere() runs. Probe
  // coordinates are x, y, width and height with y growing upwards, while the native mouse counts
  // rows from the top; in a panel 596 high the two are related by 595 - y.
  void SetUp() override {
    editor.build = [this](CTestEditor& ed) {
      auto* page = new gui::CPage();
      auto* panel = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
      panel->add(a = new CProbe(&ed, {10, 10, 20, 20}, &log, "a"));
      panel->add(b = new CProbe(&ed, {100, 100, 50, 50}, &log, "b"));
      page->add(panel);
      ed.getWindow()->addPage(page);
      auto* second = new gui::CPage();
      auto* other = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
      other->add(c = new CProbe(&ed, {0, 0, 868, 596}, &log, "c"));
      second->add(other);
      ed.getWindow()->addPage(second);
    };
    ASSERT_TRUE(editor.openHere());
    window = editor.getWindow();
    editor.tick();
    editor.tick();  // past the first 55 ms: presses count from here
    // Drops the forced draws of the first tick, so each test reads only the events it causes.
    log.clear();
  }
  // A click at toolkit (x, y): the client row is 595 - y.
  void press(int x, int y) { editor.native().mouseDown(1, 0, x, 595 - y); }
  void release(int x, int y) { editor.native().mouseUp(1, x, 595 - y); }

  CTestEditor editor;
  gui::CGUIWindow* window = nullptr;
  CProbe *a = nullptr, *b = nullptr, *c = nullptr;
  Log log;
};

// Needs an editor of its own, because the fixture's has already had its first ticks. Of the three
// ticks the first draws p by force, the second draws nothing and the third draws p because it was
// marked. All three present, so the count is 3 although the log has two lines.
TEST_F(WindowTest, FirstTickRedrawsEverythingAndLaterTicksOnlyTheMarked) {
  CTestEditor fresh;
  Log seen;
  CProbe* p = nullptr;
  fresh.build = [&](CTestEditor& ed) {
    auto* page = new gui::CPage();
    auto* panel = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
    panel->add(p = new CProbe(&ed, {0, 0, 5, 5}, &seen, "p"));
    page->add(panel);
    ed.getWindow()->addPage(page);
  };
  ASSERT_TRUE(fresh.openHere());
  EXPECT_EQ(fresh.native().timerPeriod(), 40u);
  fresh.tick();
  fresh.tick();
  p->setDirty();
  fresh.tick();
  EXPECT_EQ(seen, (Log{"p draw forced", "p draw"}));
  EXPECT_EQ(fresh.native().presents(), 3);
}

// The limit is exclusive: a press exactly 55 ms after the accepted one is dropped, one at 56 ms is
// heard. The 100 ms step at the top of each round makes sure the reference press itself is
// accepted.
TEST_F(WindowTest, PressWithin55MsOfTheLastAcceptedOneIsIgnored) {
  struct Case {
    double after;
    bool heard;
  } cases[] = {{55.0, false}, {56.0, true}};
  for (const Case& k : cases) {
    editor.native().advanceClock(100.0);
    press(15, 15);
    release(15, 15);
    log.clear();
    editor.native().advanceClock(k.after);
    press(15, 15);
    EXPECT_EQ(!log.empty(), k.heard) << k.after;
    release(15, 15);
  }
}

// The second press uses another button and lands on b. The holder a first gets an up carrying that
// new button and position, and only then does b get its down, so two widgets never hold the mouse
// together.
TEST_F(WindowTest, PressWhileAWidgetHoldsTheMouseReleasesItFirst) {
  press(15, 15);
  EXPECT_EQ(window->getMouseTarget(), a);
  editor.native().advanceClock(100.0);
  editor.native().mouseDown(2, 0, 120, 595 - 120);
  EXPECT_EQ(log, (Log{"a down 1 15 15", "a up 2 120 120", "b down 2 120 120"}));
}

// The holder is sent moves as the distance from the press point: from (15, 15) to (20, 25) gives 5
// and 10. The release carries absolute toolkit coordinates, unclamped even far outside the window.
TEST_F(WindowTest, ReleaseOutsideTheWindowReachesTheHolderAndMovesFollowIt) {
  press(15, 15);
  editor.native().mouseMove(20, 595 - 25, 0);  // 5 right, 10 up
  release(2000, -300);
  EXPECT_EQ(log, (Log{"a down 1 15 15", "a move 0 5 10", "a up 1 2000 -300"}));
  EXPECT_FALSE(window->hasMouseTarget());
  editor.native().mouseMove(30, 30, 0);  // no holder, no hover
  EXPECT_EQ(log.size(), 3u);
}

// A lost focus ends the drag with a capture-lost event in place of an up, and clears the holder.
TEST_F(WindowTest, LosingTheFocusDuringADragSendsCaptureLost) {
  press(15, 15);
  editor.native().loseFocus();
  EXPECT_EQ(log, (Log{"a down 1 15 15", "a lost"}));
  EXPECT_FALSE(window->hasMouseTarget());
}

// The first press lies on probe a, yet neither log gets a line for it. The clock step keeps the 55
// ms rule from being what decides the second press.
TEST_F(WindowTest, ActiveOverlaySwallowsPressesOutsideItAndTakesThoseInside) {
  Log overlayLog;
  CProbe overlay(&editor, {400, 300, 100, 100}, &overlayLog, "o");
  window->setOverlay(&overlay);
  window->setOverlayActive(true);
  press(15, 15);
  editor.native().advanceClock(100.0);
  press(410, 320);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(overlayLog, (Log{"o down 1 410 320"}));
  editor.tick();
  EXPECT_EQ(overlayLog.back(), "o draw");  // drawn on top on every tick
  // The overlay is a local that dies before the fixture's editor, so the window must let go of it
  // here.
  window->setOverlay(nullptr);
}

TEST_F(WindowTest, ShowPageTakesEffectOnTheNextTickWithAFullRedraw) {
  window->showPage(1);
  EXPECT_EQ(window->getShownPage(), window->pageAt(0));
  editor.tick();
  EXPECT_EQ(window->getShownPage(), window->pageAt(1));
  EXPECT_EQ(log, (Log{"c draw forced"}));
  window->showPage(7);  // outside the list: the first page
  editor.tick();
  EXPECT_EQ(window->getShownPage(), window->pageAt(0));
}

// Six ticks span 240 ms, room for three periods of 80 ms, but the count of 2 stops after two full
// redraws of a and b.
TEST_F(WindowTest, ScheduledRedrawsComeEveryPeriodUntilTheCountIsDone) {
  window->scheduleRedraws(80.0, 2);  // two ticks apart at 40 ms
  for (int i = 0; i < 6; ++i) editor.tick();
  EXPECT_EQ(log, (Log{"a draw forced", "b draw forced", "a draw forced", "b draw forced"}));
}

// Resizing alone leaves the surface as it was; the next tick enlarges it before drawing. The
// surface may be larger than the window, while the presented screen has exactly the window's size
// at four bytes a pixel.
TEST_F(WindowTest, BackBufferGrowsToTheNewSizeBeforeTheNextTickDraws) {
  window->setSize(409, 340);
  editor.tick();
  window->setSize(1000, 700);
  EXPECT_LT(editor.native().surface()->width(), 1000);
  editor.tick();
  EXPECT_GE(editor.native().surface()->width(), 1000);
  EXPECT_GE(editor.native().surface()->height(), 700);
  EXPECT_EQ(editor.native().screen().size(), 1000u * 700u * 4u);
}

// A request from the system must not use up the dirty mark: the draw still comes with the next
// tick.
TEST_F(WindowTest, PaintRequestDrawsNothing) {
  a->setDirty();
  editor.native().paintRequest();
  EXPECT_TRUE(log.empty());
  editor.tick();
  EXPECT_EQ(log, (Log{"a draw"}));
}

// The native window is created before the build callback runs, so when creation fails no widgets
// are built and no window object remains.
TEST(WindowCreation, FailingNativeWindowLeavesTheEditorClosed) {
  struct CFailingEditor : CTestEditor {
    std::unique_ptr<gui::CNativeWindow> createBackEndWindow() override {
      auto* native = new gui::CHeadlessWindow();
      native->failNextCreate();
      return std::unique_ptr<gui::CNativeWindow>(native);
    }
  } editor;
  bool built = false;
  editor.build = [&](CTestEditor&) { built = true; };
  EXPECT_FALSE(editor.openHere());
  EXPECT_FALSE(editor.isOpen());
  EXPECT_EQ(editor.getWindow(), nullptr);
  EXPECT_FALSE(built);
}

TEST(WindowCreation, HeadlessWindowOpensOnlyForATaggedHostThatOptedIn) {
  CTestEditor editor;
  gui::CHeadlessHost wrongTag;
  wrongTag.tag = 0x1234;
  EXPECT_FALSE(editor.open(&wrongTag, -1, -1));
  guitest::setVariable(gui::kHeadlessEditorVariable, nullptr);
  // An X11 window id is a number, never an address: without the variable it is not read.
  EXPECT_FALSE(editor.open(reinterpret_cast<void*>(std::uintptr_t{0x3a00007}), -1, -1));
  // A correctly tagged host is refused too while the variable is unset; tag and variable are both
  // required.
  EXPECT_FALSE(editor.openHere());
  guitest::setVariable(gui::kHeadlessEditorVariable, "1");
  EXPECT_TRUE(editor.openHere());
  EXPECT_NE(editor.host.ops, nullptr);
  editor.close();
  EXPECT_EQ(editor.host.ops, nullptr);
  EXPECT_EQ(editor.host.window, nullptr);
}

}  // namespace
