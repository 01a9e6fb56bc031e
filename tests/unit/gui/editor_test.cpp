// The editor object's framework side: size changes, the stored size, the forwarders, and
// refreshing every value, with the editor's window on the headless back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core_test_support.h"
#include "framework/plugin_vst.h"
#include "gui/gui_editor.h"
#include "gui/gui_window.h"
#include "gui/headless_host.h"
#include "gui/native_window_headless.h"
#include "tests/unit/framework/support.h"

namespace {

// The editor as the plug-ins have it, on the headless window; it records what it hears.
class CStandInEditor : public gui::CGUIEditor {
 public:
  using CGUIEditor::CGUIEditor;
  // Closed here because the overrides of this class still apply; once the base destructor runs, a
  // call to onClosing would no longer reach the one below.
  ~CStandInEditor() override { close(); }
  void parameterChanged(int index, float value) override { changes.push_back({index, value}); }
  void onOpened() override { ++opened; }
  void onClosing() override { sDestroyedAtClosing = fwtest::CTestPlugin::destroyed; }
  // Static, so that a test can read it after the effect and its editor are closed. It holds the
  // number of plug-in objects destroyed by the time the editor was closing.
  static int sDestroyedAtClosing;

  int handResizes = 0, opened = 0;
  std::vector<std::pair<int, float>> changes;

 protected:
  // Replaces the real resizing with a count, so a test can tell whether the editor fell back to
  // it.
  void resizeHostWindows(int, int) override { ++handResizes; }
  std::unique_ptr<gui::CNativeWindow> createBackEndWindow() override {
    return std::unique_ptr<gui::CNativeWindow>(new gui::CHeadlessWindow());
  }
};

int CStandInEditor::sDestroyedAtClosing = -1;

class EditorTest : public ::testing::Test {
 protected:
  // The factories in SetUp capture nothing, so the options and hints they need, and the editor
  // they make, pass through statics. These outlive a test and have to be put back between tests.
  static CStandInEditor* sEditor;
  static fwtest::CTestPlugin::Options sOptions;
  static int sHintWidth, sHintHeight;

  class CHintedPlugin : public fwtest::CTestPlugin {
   public:
    explicit CHintedPlugin(const Options& o) : CTestPlugin(o) {}
    // Reads the statics at each call, so a test can change the hint after the plug-in object has
    // been made.
    void getWindowSizeHint(int* w, int* h) override {
      *w = sHintWidth;
      *h = sHintHeight;
    }
  };

  // Reads sOptions while it creates the effect, so a test that wants other options has to set them
  // before this runs.
  void SetUp() override {
    guitest::setVariable(gui::kHeadlessEditorVariable, "1");
    fwtest::host().reset();
    sHintWidth = sHintHeight = -1;
    framework::PluginIdentity id = fwtest::testIdentity();
    id.createPlugin = [](int, int) -> CPluginBase* { return new CHintedPlugin(sOptions); };
    id.createEditor = [](PluginVST* a, CPluginBase* p, void* m, int w, int h) -> CEditorView* {
      return sEditor = new CStandInEditor(a, p, m, w, h);
    };
    e = framework::createEffect(fwtest::hostCallback, id, "TestFx.dll");
    ASSERT_NE(e, nullptr);
    editor = sEditor;
    // The downcast holds because the factory above makes nothing but CHintedPlugin objects.
    plugin = static_cast<fwtest::CTestPlugin*>(
        static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e))->getPlugin());
  }
  void TearDown() override {
    // A test that has closed the effect itself sets e to null, which closeEffect accepts.
    fwtest::closeEffect(e);
    sOptions = fwtest::CTestPlugin::Options{};
  }
  std::pair<int, int> size() {
    int w, h;
    editor->getSize(&w, &h);
    return {w, h};
  }

  gui::CGUIWindow* window() { return editor->getWindow(); }
  // The first tick's full redraw is done, so that only what a test asks for is pending.
  void tickOnce() { window()->onTimer(); }

  // A member of the fixture, so it is still there when TearDown closes the effect and any window
  // opened into it.
  gui::CHeadlessHost parent;
  vst::AEffect* e = nullptr;
  CStandInEditor* editor = nullptr;
  fwtest::CTestPlugin* plugin = nullptr;
};
CStandInEditor* EditorTest::sEditor = nullptr;
fwtest::CTestPlugin::Options EditorTest::sOptions;
int EditorTest::sHintWidth = -1;
int EditorTest::sHintHeight = -1;

TEST_F(EditorTest, SetEditorSizeWithTheCurrentSizeDoesNothingAtAll) {
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  tickOnce();
  // 300 x 200 is the size from testIdentity, so neither the redraw flag nor the four delayed
  // redraws are acted on.
  editor->setEditorSize(300, 200, true, 600.0, 4);
  EXPECT_EQ(window()->forceCounter(), 0);
  EXPECT_EQ(window()->scheduledCount(), 0);
  EXPECT_EQ(fwtest::host().sizeWindowCalls, 0);
}

TEST_F(EditorTest, HostThatResizesGetsTheNewSizeAndNoHandResizing) {
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  tickOnce();
  fwtest::host().sizeWindowAnswer = true;
  editor->setEditorSize(409, 340, true, 600.0, 4);
  EXPECT_EQ(size(), (std::pair<int, int>{409, 340}));
  EXPECT_EQ(window()->getWidth(), 409);
  EXPECT_EQ(window()->getHeight(), 340);
  EXPECT_EQ(fwtest::host().sizeWindowCalls, 1);
  EXPECT_EQ(editor->handResizes, 0);
  // The one forced redraw comes from the true argument; the next test passes false and finds 0,
  // with the same four scheduled.
  EXPECT_EQ(window()->forceCounter(), 1);
  // 600 ms at the window's 300 ms period: four full redraws, two ticks apart.
  EXPECT_EQ(window()->scheduledCount(), 4);
  EXPECT_EQ(window()->scheduledPeriod(), 2);
}

TEST_F(EditorTest, HostThatRefusesHasItsWindowsResizedByHandWhileTheEditorIsOpen) {
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  tickOnce();
  // reset() left sizeWindowAnswer false, so the host refuses the request and the editor has to
  // resize the windows itself.
  editor->setEditorSize(409, 340, false, 600.0, 4);
  EXPECT_EQ(size(), (std::pair<int, int>{409, 340}));
  EXPECT_EQ(editor->handResizes, 1);
  EXPECT_EQ(window()->forceCounter(), 0);
  EXPECT_EQ(window()->scheduledCount(), 4);
}

TEST_F(EditorTest, HostThatRefusesWhileTheEditorIsClosedKeepsTheOldSize) {
  // With no open window to resize by hand, a refused request changes nothing, and the editor keeps
  // a size that the host still agrees with.
  editor->setEditorSize(409, 340, false, 600.0, 4);
  EXPECT_EQ(size(), (std::pair<int, int>{300, 200}));
  EXPECT_EQ(editor->handResizes, 0);
}

TEST_F(EditorTest, StoredSizeIsTakenOnlyWhenBothSidesAreGiven) {
  sHintWidth = 409;
  // One side alone is not applied by halves: the width of 409 is ignored together with the missing
  // height.
  sHintHeight = -1;
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  EXPECT_EQ(size(), (std::pair<int, int>{300, 200}));
  editor->close();
  // The hint is asked for again at the next open, so the completed pair takes effect without a new
  // effect.
  sHintHeight = 340;
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  EXPECT_EQ(size(), (std::pair<int, int>{409, 340}));
  EXPECT_EQ(editor->opened, 2);
  editor->close();
  EXPECT_FALSE(editor->open(nullptr, -1, -1));  // no host window to open into
}

TEST_F(EditorTest, ParameterMessageRecordIsReportedAsAParameterChange) {
  float value = 0.75f;
  std::int32_t record[4] = {16, 4, 7, 0};
  // The last word carries the bits of the float, not a converted integer, hence the copy; the word
  // before it is the parameter index.
  std::memcpy(&record[3], &value, 4);
  EXPECT_TRUE(editor->reportParameterMessage(record));
  ASSERT_EQ(editor->changes.size(), 1u);
  EXPECT_EQ(editor->changes[0], (std::pair<int, float>{7, 0.75f}));
  // Each pair spoils one of the first two words, {16, 3} the second and {12, 4} the first, so both
  // have to match.
  for (auto other : {std::pair<int, int>{16, 3}, {12, 4}}) {
    record[0] = other.first;
    record[1] = other.second;
    EXPECT_FALSE(editor->reportParameterMessage(record));
  }
  EXPECT_FALSE(editor->reportParameterMessage(nullptr));
  EXPECT_EQ(editor->changes.size(), 1u);
}

TEST_F(EditorTest, RefreshAllReportsEveryParameterOrEveryIdentifier) {
  plugin->setParameter(1, 0.5f, 0, false);
  EXPECT_TRUE(editor->refreshAllParameters());
  ASSERT_EQ(editor->changes.size(), 4u);
  EXPECT_EQ(editor->changes[1], (std::pair<int, float>{1, 0.5f}));
  editor->changes.clear();
  EXPECT_TRUE(editor->refreshAllValues());
  // The default options have 6 identifiers but 4 host parameters, so this refresh reports two more
  // than the one above.
  EXPECT_EQ(editor->changes.size(), 6u);
}

TEST_F(EditorTest, RefreshAllOfASetLargerThanItsBufferReportsNothing) {
  // The options count only when the plug-in object is made, so the effect is built again. They are
  // set after TearDown, which puts the defaults back, and before SetUp, which reads them.
  TearDown();
  sOptions.params = 8200;
  sOptions.ids = 8200;
  SetUp();
  // A set that does not fit is refused whole: the editor hears of no parameter, not even of those
  // that would have fitted.
  EXPECT_FALSE(editor->refreshAllParameters());
  EXPECT_FALSE(editor->refreshAllValues());
  EXPECT_TRUE(editor->changes.empty());
}

TEST_F(EditorTest, AutomationGesturesAreAskedOnlyForAutomatableHostParameters) {
  plugin->setParameterFlags(2, 1);  // enabled, not automatable
  EXPECT_TRUE(editor->beginEdit(1));
  EXPECT_FALSE(editor->beginEdit(2));
  // Index 4 is an identifier, since there are 6, but the host knows only parameters 0 to 3.
  EXPECT_FALSE(editor->beginEdit(4));  // beyond the host parameters
  EXPECT_FALSE(editor->beginEdit(-1));
  // The refused calls stop in the editor; only the gesture for parameter 1 reached the host.
  EXPECT_EQ(fwtest::host().beginEdits, 1);
}

TEST_F(EditorTest, ForwardersReachThePluginObject) {
  editor->setParameterValue(2, 0.25f, 1, false);
  EXPECT_EQ(plugin->getParameter(2, true), 0.25f);
  editor->setParameterFlags(3, 1);
  EXPECT_EQ(editor->getParameterFlags(3), 1);
  editor->setParameterFromEditor(1, 0.4f);
  EXPECT_EQ(plugin->getParameter(1, false), 0.4f);
  // One notification for the whole test, so the two value changes above did not both go to the
  // host as automation.
  EXPECT_EQ(fwtest::host().automateCount, 1);
}

TEST_F(EditorTest, OpenEditorIsClosedBeforeThePluginObjectGoesAtEffectClose) {
  ASSERT_TRUE(editor->open(&parent, -1, -1));
  // The counter runs on through all tests of the process, so only the difference from this value
  // means anything.
  const int destroyedBefore = fwtest::CTestPlugin::destroyed;
  CStandInEditor::sDestroyedAtClosing = -1;
  fwtest::closeEffect(e);
  // Keeps TearDown from closing the same effect a second time.
  e = nullptr;
  // A value still at -1 would mean that onClosing never ran; one higher than before would mean
  // that the plug-in object went first.
  EXPECT_EQ(CStandInEditor::sDestroyedAtClosing, destroyedBefore);  // object still there
  EXPECT_EQ(fwtest::CTestPlugin::destroyed, destroyedBefore + 1);
}

}  // namespace
