// The value, report and gesture rules of the widget base and the dragging kinds. No window:
// these run on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "gui/fader.h"
#include "gui/filmstrip_knob.h"
#include "gui/label.h"
#include "gui/panel.h"
#include "gui/skin_image.h"
#include "gui/toggle_button.h"
#include "gui/widget.h"
#include "tests/unit/gui/widget_support.h"

using gui::CFader;
using gui::CFilmstripKnob;
using gui::CToggleButton;
using gui::CWidget;
using gui_test::CRecordingEditor;
using gui_test::Report;

namespace {

constexpr int kShift = gui::kShift;
constexpr int kCtrl = gui::kControl;
constexpr int kAlt = gui::kAlt;

TEST(WidgetValue, SetValueClampsAndMarksOnlyAChange) {
  struct Case {
    float before, set, stored;
    bool marked;
  } cases[] = {
      {0.7f, 0.7f, 0.7f, false}, {0.7f, 0.2f, 0.2f, true},  {0.0f, 1.5f, 1.0f, true},
      {0.5f, -3.0f, 0.0f, true}, {1.0f, 1.5f, 1.0f, false},
  };
  for (const Case& c : cases) {
    CWidget w(nullptr, 0);
    w.setValue(c.before);
    // Clears what construction and the first setValue left, so the mark checked below can come
    // from the second setValue alone.
    w.testAndClearDirty();
    w.setValue(c.set);
    EXPECT_FLOAT_EQ(w.getValue(), c.stored) << c.before << " -> " << c.set;
    EXPECT_EQ(w.isDirty(), c.marked) << c.before << " -> " << c.set;
  }
}

// notify compares the value with the one last reported. setValue brings both in step, while
// setValueRaw leaves the old one behind, so the first notify reports and the second finds nothing
// new. Force and trigger skip that comparison.
TEST(WidgetValue, NotifyReportsChangesForcedReportsAndEveryTriggerGesture) {
  struct Case {
    const char* name;
    bool viaSetValue;  // else the value changes as a gesture does (setValueRaw)
    bool force, trigger;
    int reportsAfterTwoNotifies;
  } cases[] = {
      {"a value set by the editor is never reported", true, false, false, 0},
      {"a gesture's change is reported once", false, false, false, 1},
      {"force reports every time", true, true, false, 2},
      {"a trigger reports every time", true, false, true, 2},
  };
  for (const Case& c : cases) {
    CRecordingEditor editor;
    CWidget w(&editor, 7);
    w.setTrigger(c.trigger);
    if (c.viaSetValue)
      w.setValue(0.25f);
    else
      w.setValueRaw(0.25f);
    w.notify(c.force);
    w.notify(c.force);
    EXPECT_EQ(static_cast<int>(editor.reports.size()), c.reportsAfterTwoNotifies) << c.name;
    for (const Report& r : editor.reports) EXPECT_EQ(r, (Report{7, 0.25f})) << c.name;
  }
}

// The two loops overlap in an order the scheduler decides, so nothing is checked during them. What
// is checked comes after both threads are joined: two marks, one of them from another thread,
// collapse into one true result, and the next call gives false.
TEST(WidgetValue, AMarkFromAnotherThreadIsSeenOnceByTheNextTick) {
  CWidget w(nullptr, 0);
  std::thread marker([&w] {
    for (int i = 0; i < 1000; ++i) w.setDirty();
  });
  for (int i = 0; i < 1000; ++i) w.testAndClearDirty();
  marker.join();
  w.setDirty();
  std::thread([&w] { w.setDirty(); }).join();
  EXPECT_TRUE(w.testAndClearDirty());
  EXPECT_FALSE(w.testAndClearDirty());
}

// One half counts as on, so 0.5 flips to 0 and 0.49 to 1. A plain button reacts to button 1 and
// wraps each flip in a gesture; a trigger reports its unchanged value on either button and makes
// no gesture.
TEST(ToggleButton, APressFlipsAtOneHalfAndTriggersReportEveryPress) {
  struct Case {
    float value;
    bool trigger;
    int button;
    // The value after the first press; the reports and gestures cover both presses.
    float after;
    std::vector<Report> reports;
    std::vector<std::string> gestures;
  } cases[] = {
      {0.5f, false, 1, 0.0f, {{3, 0.0f}, {3, 1.0f}}, {"begin 3", "end 3", "begin 3", "end 3"}},
      {0.49f, false, 1, 1.0f, {{3, 1.0f}, {3, 0.0f}}, {"begin 3", "end 3", "begin 3", "end 3"}},
      {0.49f, false, 2, 0.49f, {}, {}},
      {0.3f, true, 2, 0.3f, {{3, 0.3f}, {3, 0.3f}}, {}},
      {0.3f, true, 1, 0.3f, {{3, 0.3f}, {3, 0.3f}}, {}},
  };
  for (const Case& c : cases) {
    CRecordingEditor editor;
    CToggleButton button(&editor, 3, 0, 0, nullptr);
    button.setTrigger(c.trigger);
    button.setValue(c.value);
    button.mouseDown(c.button, kShift, 1, 1);
    button.mouseUp(c.button, 1, 1);
    EXPECT_FLOAT_EQ(button.getValue(), c.after) << c.value;
    // The modifiers are remembered even for a press that does nothing else, such as button 2 on a
    // plain toggle.
    EXPECT_EQ(button.getLastModifiers(), kShift);
    button.mouseDown(c.button, 0, 1, 1);
    button.mouseUp(c.button, 1, 1);
    EXPECT_EQ(editor.reports, c.reports) << c.value << " trigger " << c.trigger;
    EXPECT_EQ(editor.gestures, c.gestures) << c.value << " trigger " << c.trigger;
  }
}

// One mouse step relative to the last, in pixels; positive dy is up, and both axes add to the
// value.
struct Move {
  int dx, dy, modifiers;
};

// A full sweep is 270 pixels, or 2700 with Shift: 135 / 270 = 0.5 and 135 / 2700 = 0.05. Overshoot
// is not stored: 300 pixels stop at 1, and 27 back give 0.9 at once, without first making up for
// the 30 too many.
TEST(FilmstripKnob, DragsSweepTheRangeOverTwoHundredSeventyPixels) {
  struct Case {
    const char* name;
    float start;
    std::vector<Move> moves;
    float expected;
  } cases[] = {
      {"135 right from 0 is one half", 0.0f, {{135, 0, 0}}, 0.5f},
      {"Shift makes it ten times finer", 0.0f, {{135, 0, kShift}}, 0.05f},
      {"up counts like right, down like left", 0.5f, {{0, 27, 0}, {-54, 0, 0}}, 0.4f},
      {"right and up add up", 0.0f, {{27, 27, 0}}, 0.2f},
      {"past the end it stays at 1 and comes back at once", 0.0f, {{300, 0, 0}, {-27, 0, 0}}, 0.9f},
      {"below 0 it stays at 0 and comes back at once", 0.5f, {{-500, 0, 0}, {27, 0, 0}}, 0.1f},
  };
  for (const Case& c : cases) {
    CRecordingEditor editor;
    CFilmstripKnob knob(&editor, 5, 0, 0, 20, 20);
    knob.setValue(c.start);
    knob.mouseDown(1, 0, 1, 1);
    EXPECT_TRUE(editor.reports.empty()) << c.name << ": a press alone reports nothing";
    // The knob gets movements here, not positions as the fader does, so the press point has no
    // influence on the result.
    for (const Move& m : c.moves) knob.mouseMove(m.dx, m.dy, m.modifiers);
    knob.mouseUp(1, 1, 1);
    EXPECT_NEAR(knob.getValue(), c.expected, 1e-5) << c.name;
    ASSERT_FALSE(editor.reports.empty()) << c.name;
    EXPECT_NEAR(editor.reports.back().value, c.expected, 1e-5) << c.name;
    // One gesture spans the drag from press to release, however many moves it holds.
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 5", "end 5"})) << c.name;
    // Moves after the release change nothing.
    knob.mouseMove(50, 0, 0);
    EXPECT_NEAR(knob.getValue(), c.expected, 1e-5) << c.name;
  }
}

// Ctrl applies the alternative value and Ctrl+Shift the default. When no default was set,
// Ctrl+Shift falls back to the alternative, 0.6 here.
TEST(FilmstripKnob, CtrlClicksApplyTheAlternativeOrTheDefaultAndReportWithForce) {
  struct Case {
    int modifiers;
    bool hasDefault;
    float expected;
  } cases[] = {
      {kCtrl, true, 0.6f},
      {kCtrl | kShift, true, 0.2f},
      {kCtrl | kShift, false, 0.6f},
  };
  for (const Case& c : cases) {
    CRecordingEditor editor;
    CFilmstripKnob knob(&editor, 9, 0, 0, 20, 20);
    knob.setAltValue(0.6f);
    if (c.hasDefault) knob.setDefault(0.2f);
    knob.setValue(c.expected);  // already there: only the force makes it report
    knob.mouseDown(1, c.modifiers, 1, 1);
    knob.mouseMove(100, 0, 0);  // a click is no drag
    knob.mouseUp(1, 1, 1);
    EXPECT_FLOAT_EQ(knob.getValue(), c.expected);
    // Exactly one report: neither the later move nor the release may add a second.
    EXPECT_EQ(editor.reports, (std::vector<Report>{{9, c.expected}})) << c.modifiers;
    EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 9", "end 9"}));
  }
}

// Losing the capture must finish the gesture just as a release does, or the host would be left
// with an open edit. The second move is ignored, so the value stays at 27 / 270 = 0.1, and the
// second captureLost must not send another end.
TEST(FilmstripKnob, LosingTheMouseEndsTheDragAndItsGesture) {
  CRecordingEditor editor;
  CFilmstripKnob knob(&editor, 2, 0, 0, 20, 20);
  knob.mouseDown(1, 0, 1, 1);
  knob.mouseMove(27, 0, 0);
  knob.captureLost();
  knob.mouseMove(27, 0, 0);
  knob.captureLost();
  EXPECT_NEAR(knob.getValue(), 0.1f, 1e-6);
  EXPECT_EQ(editor.gestures, (std::vector<std::string>{"begin 2", "end 2"}));
}

// The frame is the value times the last frame's index, cut down: 0.5 x 135 = 67.5 shows 67, and
// 0.99 of two frames still shows 0. Without frames the index is 0 instead of -1.
TEST(FilmstripKnob, ShowsFrameOfTheValue) {
  struct Case {
    int frames;
    float value;
    int frame;
  } cases[] = {{136, 0.0f, 0}, {136, 0.5f, 67}, {136, 1.0f, 135}, {2, 0.99f, 0}, {0, 1.0f, 0}};
  for (const Case& c : cases) {
    CFilmstripKnob knob(nullptr, 0, 0, 0, c.frames, nullptr);
    knob.setValue(c.value);
    EXPECT_EQ(knob.frameIndex(), c.frame) << c.frames << " frames at " << c.value;
  }
}

// A horizontal fader at (10, 5) in its panel, 100 long, with a handle of handleLength: travel
// 80 with the usual 20-pixel handle.
struct FaderRig {
  explicit FaderRig(int handleLength = 20)
      : png(gui_test::makePng(handleLength, 10, [](int, int) { return 0xffffffffu; })),
        handle(nullptr, png.data(), png.size()),
        fader(&editor, 4, 10, 5, 100, 10, &handle, nullptr, 0, 0, 0, 0, true) {}
  // Presses and moves in panel coordinates, at the fader's middle row.
  void press(int x, int modifiers) { fader.mouseDown(1, modifiers, x, 10); }
  // The fader takes the pointer's position, where the knob takes the distance moved.
  void move(int x, int modifiers) { fader.mouseMove(x, 10, modifiers); }
  void release() { fader.mouseUp(1, 0, 0); }

  // Members are built in this order whatever the constructor lists: the handle reads the PNG
  // bytes, and the fader takes pointers to the editor and the handle. Reordering them would hand
  // over objects that do not exist yet.
  CRecordingEditor editor;
  std::vector<std::uint8_t> png;
  gui::CSkinImage handle;
  CFader fader;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. A width of 0 means the handle picture was not decoded.
#define SKIP_WITHOUT_DECODED_SKINS(rig) \
  if (!(rig).handle.getWidth()) GTEST_SKIP() << "the skin decoder is not in the tree yet"

TEST(Fader, APressBesideTheHandleCentresItUnderThePointerAtOnce) {
  FaderRig rig;
  SKIP_WITHOUT_DECODED_SKINS(rig);
  // The travel is the fader's length less the handle's: 100 - 20 = 80. Values are handle positions
  // divided by it.
  ASSERT_EQ(rig.fader.travel(), 80);
  rig.press(60, 0);  // the handle lies at 10..29
  // Grabbed at half the handle plus one: 60 - 11 - 10 = 39 pixels along.
  EXPECT_EQ(rig.fader.handlePosition(), 39);
  EXPECT_FLOAT_EQ(rig.fader.getValue(), 39.0f / 80.0f);
  EXPECT_EQ(rig.editor.reports, (std::vector<Report>{{4, 39.0f / 80.0f}}));
  // The handle follows the pointer from there, keeping the grab point under it.
  rig.move(70, 0);
  // The grab point stays 11 pixels into the handle: 70 - 11 - 10 = 49.
  EXPECT_EQ(rig.fader.handlePosition(), 49);
  rig.release();
  EXPECT_EQ(rig.editor.gestures, (std::vector<std::string>{"begin 4", "end 4"}));
}

// With Shift the pointer's distance from the base counts a tenth, so it is divided by 10 x 80 =
// 800. The cases differ in whether the second press sets a new base: if it does, moving from 15 to
// 55 gives 40 / 800; if not, the base is still at -15 and the same point gives 70 / 800.
TEST(Fader, ShiftMovesFinelyFromTheLastFineBase) {
  // Dragged out past the left end first: the value is 0, the last base 30 pixels before it.
  struct Case {
    const char* name;
    int pressModifiers;
    float atPress, afterMove;
  } cases[] = {
      {"Shift alone starts a fine movement at the handle", kShift, 0.0f, 40.0f / 800.0f},
      {"Shift+Alt starts none: the old base still counts", kShift | kAlt, 30.0f / 800.0f,
       70.0f / 800.0f},
      {"no modifier: the handle follows, Shift later is fine from there", 0, 0.0f, 40.0f / 800.0f},
  };
  for (const Case& c : cases) {
    FaderRig rig;
    SKIP_WITHOUT_DECODED_SKINS(rig);
    rig.press(15, 0);  // on the handle, 5 pixels into it
    // Puts the handle 30 pixels before its start, where it is held at 0, while the pointer's -15
    // remains as the base.
    rig.move(-15, 0);
    rig.release();
    ASSERT_FLOAT_EQ(rig.fader.getValue(), 0.0f);
    rig.press(15, c.pressModifiers);
    EXPECT_NEAR(rig.fader.getValue(), c.atPress, 1e-6) << c.name;
    rig.move(55, kShift);
    EXPECT_NEAR(rig.fader.getValue(), c.afterMove, 1e-6) << c.name;
  }
}

// A handle as long as the fader or longer leaves a travel of zero or less, so a position cannot be
// turned into a value by division. The value must then stay as set, with nothing reported by plain
// or Shift moves.
TEST(Fader, WithoutTravelTheValueStaysUnderTheMouse) {
  for (int handleLength : {100, 120}) {
    FaderRig rig(handleLength);
    SKIP_WITHOUT_DECODED_SKINS(rig);
    rig.fader.setValue(0.3f);
    rig.press(40, 0);
    rig.move(90, 0);
    rig.move(70, kShift);
    rig.release();
    EXPECT_FLOAT_EQ(rig.fader.getValue(), 0.3f) << handleLength;
    EXPECT_TRUE(rig.editor.reports.empty()) << handleLength;
    EXPECT_EQ(rig.fader.handlePosition(), 0) << handleLength;
  }
}

TEST(Fader, CtrlClickAppliesTheAlternativeValueWithForce) {
  FaderRig rig;
  SKIP_WITHOUT_DECODED_SKINS(rig);
  rig.fader.setAltValue(0.5f);
  rig.fader.setValue(0.5f);
  // At 0.5 the handle lies at 50..69, so a plain press at 80 would have moved it. With Ctrl
  // neither the press nor the move that follows may drag.
  rig.press(80, kCtrl);
  rig.move(20, 0);
  rig.release();
  EXPECT_FLOAT_EQ(rig.fader.getValue(), 0.5f);
  EXPECT_EQ(rig.editor.reports, (std::vector<Report>{{4, 0.5f}}));
}

TEST(Fader, ALinkedPanelScrollsWithTheValueWithinItsContent) {
  CRecordingEditor editor;
  // 100 high with 300 of content: 200 pixels to scroll.
  auto* panel = new gui::CPanel(&editor, {0, 0, 50, 100}, {0, 0, 50, 300});
  gui::CPage page;
  page.add(panel);
  // Declared after the page, so it is destroyed before the page that holds its linked panel. It
  // has no handle picture: the link works from the value alone.
  CFader fader(&editor, 1, 0, 0, 10, 100, nullptr, nullptr, 0, 0, 0, 0, false);
  fader.linkPanel(panel, CFader::kLinkVertical);
  fader.setValue(0.5f);
  EXPECT_EQ(panel->scrollY(), 100);
  fader.setValue(1.5f);
  // 1.5 is clamped to 1, which is the full 300 - 100 = 200 pixels and not 300. The vertical link
  // leaves the other axis alone.
  EXPECT_EQ(panel->scrollY(), 200);
  EXPECT_EQ(panel->scrollX(), 0);
}

TEST(Label, TheLastOfTwoTextsIsShownAndMarked) {
  gui::CLabel label(nullptr, {0, 0, 50, 12}, 0, 0);
  // A mark left from construction would hide a setText that fails to set one.
  label.testAndClearDirty();
  label.setText("first");
  label.setText("second");
  EXPECT_EQ(label.getText(), "second");
  EXPECT_TRUE(label.testAndClearDirty());
  // A null text is taken as the empty text.
  label.setText(nullptr);
  EXPECT_EQ(label.getText(), "");
}

}  // namespace
