// Panels: which one takes a press, which widget hears it, what is redrawn under a transparent
// widget, and when a panel clips.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "gui/label.h"

namespace {

using guitest::CProbe;
using guitest::CTestEditor;
using Log = std::vector<std::string>;

class CClipProbe : public CProbe {
 public:
  using CProbe::CProbe;
  void draw(int mode, bool force, void* region, bool tick) override {
    depthAtDraw = getCanvas() ? getCanvas()->clipDepth() : -1;
    CProbe::draw(mode, force, region, tick);
  }
  int depthAtDraw = -2;
};

class PanelTest : public ::testing::Test {
 protected:
  // Builds the page from the panels given, then opens and moves past the first ticks.
  void open(std::function<void(CTestEditor&, gui::CPage*)> build) {
    editor.build = [build](CTestEditor& ed) {
      auto* page = new gui::CPage();
      build(ed, page);
      ed.getWindow()->addPage(page);
    };
    ASSERT_TRUE(editor.openHere());
    editor.tick();
    editor.tick();
    log.clear();
  }
  void press(int x, int y) {
    editor.native().advanceClock(100.0);
    editor.native().mouseDown(1, 0, x, 595 - y);
  }
  CTestEditor editor;
  Log log;
};

TEST_F(PanelTest, PressOnAnEmptySpotIsTakenAndReleasesTheHolder) {
  open([this](CTestEditor& ed, gui::CPage* page) {
    auto* first = new gui::CPanel(&ed, {0, 0, 400, 400}, {});
    first->add(new CProbe(&ed, {10, 10, 20, 20}, &log, "a"));
    page->add(first);
    auto* second = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
    second->add(new CProbe(&ed, {200, 200, 50, 50}, &log, "under"));
    page->add(second);
  });
  press(15, 15);
  log.clear();
  // On the first panel's empty spot: the holder is released (a new press ends the old one)
  // and the panel behind, whose widget lies there, never sees the press.
  press(210, 210);
  EXPECT_EQ(log, (Log{"a up 1 210 210"}));
  // The panel itself ends a capture that is still on when it finds no widget.
  gui::CPanel* first = editor.getWindow()->getShownPage()->at(0);
  editor.getWindow()->setMouseTarget(first->at(0));
  first->mouseDown(1, 0, 300, 300);
  EXPECT_EQ(log.back(), "a lost");
  EXPECT_FALSE(editor.getWindow()->hasMouseTarget());
}

TEST_F(PanelTest, FirstOfOverlappingPanelsGetsThePressAndAHiddenPanelPassesItOn) {
  gui::CPanel* front = nullptr;
  open([&](CTestEditor& ed, gui::CPage* page) {
    front = new gui::CPanel(&ed, {0, 0, 100, 100}, {});
    front->add(new CProbe(&ed, {0, 0, 100, 100}, &log, "front"));
    page->add(front);
    auto* back = new gui::CPanel(&ed, {50, 50, 100, 100}, {});
    back->add(new CProbe(&ed, {0, 0, 100, 100}, &log, "back"));
    page->add(back);
  });
  press(60, 60);
  EXPECT_EQ(log.front(), "front down 1 60 60");
  log.clear();
  front->hide();
  press(60, 60);
  EXPECT_EQ(log.back(), "back down 1 10 10");  // the back panel's own coordinates
}

TEST_F(PanelTest, HiddenInteractiveWidgetStillGetsPresses) {
  CProbe* hidden = nullptr;
  open([&](CTestEditor& ed, gui::CPage* page) {
    auto* panel = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
    panel->add(hidden = new CProbe(&ed, {0, 0, 50, 50}, &log, "hidden"));
    page->add(panel);
  });
  hidden->setVisible(false);
  press(5, 5);
  EXPECT_EQ(log, (Log{"hidden down 1 5 5"}));
}

TEST_F(PanelTest, WhatLiesUnderAndOverAChangedWidgetIsRepaintedAroundIt) {
  CProbe *image = nullptr, *aside = nullptr, *glass = nullptr, *over = nullptr;
  open([&](CTestEditor& ed, gui::CPage* page) {
    auto* panel = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
    panel->add(image = new CProbe(&ed, {0, 0, 100, 100}, &log, "image"));
    panel->add(aside = new CProbe(&ed, {300, 300, 10, 10}, &log, "aside"));
    panel->add(glass = new CProbe(&ed, {90, 80, 40, 30}, &log, "glass"));
    panel->add(over = new CProbe(&ed, {120, 70, 20, 20}, &log, "over"));
    page->add(panel);
  });
  glass->setDirty();
  editor.tick();
  // The shared parts only (with the row above the widget, where its text reaches), in z-order;
  // the widget aside is untouched.
  EXPECT_EQ(log, (Log{"image area 10 90 80", "glass draw", "over area 10 120 80"}));
  log.clear();
  glass->setVisible(false);  // hiding erases the widget once
  editor.tick();
  editor.tick();
  EXPECT_EQ(log, (Log{"image area 10 90 80", "over area 10 120 80"}));
}

// A solid box that paints exactly what it is asked to.
class CBox : public gui::CWidget {
 public:
  CBox(gui::CGUIEditor* editor, const gui::CRect& rect, float grey)
      : CWidget(editor, 0), mGrey(grey) {
    setRect(rect);
  }
  void draw(int mode, bool force, void* region, bool tick) override {
    drawArea(getRect(), mode, force, region, tick);
  }
  void drawArea(const gui::CRect& area, int, bool, void*, bool) override {
    gui::CCanvas* canvas = getCanvas();
    const gui::CPoint origin = drawOrigin();
    const gui::CRect rect = getRect();
    canvas->fillRect(area.movedBy(origin.x - rect.x, origin.y - rect.y),
                     gui::CPaint(canvas, mGrey, mGrey, mGrey, 1.0f, gui::CPaint::kFill));
  }

 private:
  float mGrey;
};

// Two lines of text whose rows touch, under a box: changing either, again and again, leaves the
// window as a full redraw paints it (no text drawn over itself, nothing drawn over the box).
TEST_F(PanelTest, RepaintedWidgetsLookAsAFullRedrawPaintsThem) {
  gui::CLabel *number = nullptr, *status = nullptr;
  open([&](CTestEditor& ed, gui::CPage* page) {
    auto* panel = new gui::CPanel(&ed, {0, 0, 868, 596}, {});
    panel->add(new CBox(&ed, {0, 0, 868, 596}, 0.1f));
    panel->add(number = new gui::CLabel(&ed, {10, 80, 300, 16}, 0, 0));
    panel->add(status = new gui::CLabel(&ed, {10, 95, 300, 16}, 0, 0));
    panel->add(new CBox(&ed, {180, 88, 30, 20}, 0.6f));
    page->add(panel);
  });
  number->setColor(1.0f, 1.0f, 1.0f, 1.0f);
  number->setFontSize(16);
  number->setText("Number of this Instance: 1");
  status->setColor(0.2f, 0.7f, 0.8f, 1.0f);
  status->setText("Linked to LumoControl 1, row 1");
  editor.getWindow()->requestFullRedraw();
  editor.tick();
  const std::vector<std::uint8_t> painted = editor.native().screen();
  for (int i = 0; i < 6; ++i) {
    status->setText(i % 2 ? "Linked to LumoControl 1, row 1" : "Not linked");
    editor.tick();
    number->setText("Number of this Instance: 1");
    editor.tick();
  }
  status->setText("Linked to LumoControl 1, row 1");
  editor.tick();
  const std::vector<std::uint8_t>& now = editor.native().screen();
  ASSERT_EQ(now.size(), painted.size());
  int differing = 0;
  for (std::size_t i = 0; i < now.size(); i += 4)
    differing +=
        now[i] != painted[i] || now[i + 1] != painted[i + 1] || now[i + 2] != painted[i + 2];
  EXPECT_EQ(differing, 0);
}

TEST_F(PanelTest, RepaintsClipToTheWidgetAndAScrollingPanelToItself) {
  CClipProbe *plain = nullptr, *small = nullptr, *seen = nullptr, *scrolled = nullptr;
  CProbe* p1Other = nullptr;
  gui::CPanel* scroller = nullptr;
  open([&](CTestEditor& ed, gui::CPage* page) {
    // Each panel with as many widgets that stay as change: a panel that mostly changed is
    // painted in one pass instead.
    auto* p1 = new gui::CPanel(&ed, {0, 0, 200, 200}, {});
    p1->add(plain = new CClipProbe(&ed, {0, 0, 10, 10}, &log, "plain"));
    p1->add(p1Other = new CProbe(&ed, {100, 100, 10, 10}, &log, "stays"));
    page->add(p1);
    auto* p2 = new gui::CPanel(&ed, {200, 0, 200, 200}, {0, 0, 400, 100});  // too low
    p2->add(small = new CClipProbe(&ed, {0, 0, 10, 10}, &log, "small"));
    p2->add(new CProbe(&ed, {100, 100, 10, 10}, &log, "stays"));
    page->add(p2);
    scroller = new gui::CPanel(&ed, {400, 0, 200, 200}, {0, 0, 200, 1000});
    scroller->add(seen = new CClipProbe(&ed, {0, 0, 10, 10}, &log, "seen"));
    scroller->add(scrolled = new CClipProbe(&ed, {0, 500, 10, 10}, &log, "scrolled"));
    for (int i = 0; i < 2; ++i)
      scroller->add(new CProbe(&ed, {100, 20 * i, 10, 10}, &log, "stays"));
    page->add(scroller);
  });
  EXPECT_FALSE(editor.getWindow()->getShownPage()->at(1)->isScrolling());
  ASSERT_TRUE(scroller->isScrolling());
  // A full redraw paints everything in order; only the scrolling panel clips.
  editor.getWindow()->requestFullRedraw();
  editor.tick();
  EXPECT_EQ(plain->depthAtDraw, 0);
  EXPECT_EQ(small->depthAtDraw, 0);
  EXPECT_EQ(scrolled->depthAtDraw, 1);
  // A changed widget is repainted inside its own place; one scrolled out of view is not.
  plain->setDirty();
  small->setDirty();
  seen->setDirty();
  scrolled->setDirty();
  scrolled->depthAtDraw = -2;
  editor.tick();
  EXPECT_EQ(plain->depthAtDraw, 1);
  EXPECT_EQ(small->depthAtDraw, 1);
  EXPECT_EQ(seen->depthAtDraw, 2);
  EXPECT_EQ(scrolled->depthAtDraw, -2);
  EXPECT_EQ(editor.getCanvas()->clipDepth(), 0);
  // A panel whose widgets mostly changed is painted in one pass, without clips of their own.
  plain->setDirty();
  p1Other->setDirty();
  editor.tick();
  EXPECT_EQ(plain->depthAtDraw, 0);
  // Scrolling half way: (1000 - 200 + 0.5) * 0.5, and a press lands in content coordinates.
  log.clear();
  scroller->setScrollY(0.5f);
  EXPECT_EQ(scroller->scrollY(), 400);
  EXPECT_TRUE(scrolled->isDirty());
  press(405, 105);
  EXPECT_EQ(log, (Log{"scrolled down 1 5 505"}));
}

TEST(PanelLists, IndexAtTheCountGivesTheFirstElement) {
  CTestEditor editor;
  Log log;
  gui::CPanel panel(&editor, {0, 0, 10, 10}, {});
  EXPECT_EQ(panel.at(0), nullptr);
  auto* first = new CProbe(&editor, {}, &log, "1");
  panel.add(first);
  panel.add(new CProbe(&editor, {}, &log, "2"));
  EXPECT_EQ(panel.at(2), first);
  EXPECT_EQ(first->getParent(), &panel);
}

}  // namespace
