// The Control's audio thread with the editor open: MIDI that moves slots and switches, and
// learning, reach the editor from the audio thread, where it only marks what changed (this
// program also runs under RealtimeSanitizer); the UI thread's next tick shows it.
#include <gtest/gtest.h>

#include <thread>

#include "control/editor/control_layout.h"
#include "control/engine_index.h"
#include "tests/unit/control/editor_support.h"

namespace {

using namespace control;
namespace table = control::layout::table;

MidiEventRecord cc(int channel, int controller, int value) {
  return {static_cast<std::uint8_t>(channel), 0xB0, static_cast<std::uint8_t>(controller),
          static_cast<std::uint8_t>(value), 0};
}

TEST(ControlEditorAudioThread, MidiMovesAndLearningAreMarkedThereAndShownOnTheTick) {
  fwtest::host().reset();
  ctltest::CEditedControl c;
  ASSERT_NE(c.editor, nullptr);
  ASSERT_EQ(c.control->loadRow(0, ctltest::fixturePath("fx_params12").c_str(), false), 0);
  ASSERT_TRUE(c.open());
  c.set(SlotTarget(0), 2.0f);
  c.set(SlotMidiCC(0), 7.0f);
  c.set(SlotMidiOn(0), 1.0f);
  c.set(BypassMidiCC(1), 9.0f);
  c.set(BypassMidiOn(1), 1.0f);
  c.set(SlotLearn(5), 1.0f);
  c.tick();
  c.control->shown.clear();
  c.control->shown.reserve(1 << 16);  // the audio thread's shows never allocate
  const float before = c.value(table::slotFader(0));
  ASSERT_NE(before, 1.0f);

  std::thread audio([&] {
    const MidiEventRecord block[] = {cc(0, 7, 127), cc(0, 9, 127), cc(3, 21, 64)};
    c.control->handleMidiBlock(block, 3);
    float in[2][64] = {}, out[2][64] = {};
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    c.control->processAudio(reinterpret_cast<void**>(inputs), reinterpret_cast<void**>(outputs), 2,
                            2, 64, kFormatFloat32, 0);
  });
  audio.join();
  ASSERT_FALSE(c.control->shown.empty());
  EXPECT_EQ(c.value(table::slotFader(0)), before);
  EXPECT_EQ(c.value(table::bypassButton(1)), 0.0f);

  c.tick();
  EXPECT_EQ(c.value(table::slotFader(0)), 1.0f);
  EXPECT_EQ(c.value(table::knob(0)), 1.0f);
  EXPECT_EQ(c.value(table::bypassButton(1)), 1.0f);
  EXPECT_EQ(c.value(table::knobsBypassButton(1)), 1.0f);
  // Slot 5 learned controller 21.
  EXPECT_EQ(c.text(table::slotMidiCC(5)), "21");
}

}  // namespace
