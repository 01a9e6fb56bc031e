// Processing, MIDI, chunks, programs and pins through the kit.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/integration/hostkit/kit_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using kittest::CBuffers;
using kittest::CFloatBuffers;
using kittest::command;
using kittest::loadFixture;
using kittest::midiEvent;

constexpr int kFrames = 256;

// A ramp per channel that tells channels and frames apart.
float ramp(int channel, int frame) {
  // At any one frame neighbouring channels lie 0.25 apart: frame 100 is 0.1 on channel 0 and 0.35
  // on channel 1, so swapped channels show up.
  return 0.001f * static_cast<float>(frame) + 0.25f * static_cast<float>(channel);
}

// Fills one block of kFrames per channel. The ramp is computed in float and then converted, so
// double buffers hold float-rounded values; double tests compare with the buffer, not with a newly
// computed decimal.
template <class Sample>
CBuffers<Sample> rampInputs(int channels) {
  CBuffers<Sample> in(channels, kFrames);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < kFrames; ++i) in[c][i] = static_cast<Sample>(ramp(c, i));
  return in;
}

// A gain fixture and its channel layout. The counts are asserted against the loaded effect before
// they size any buffer.
struct GainCase {
  const char* library;
  int inputs;
  int outputs;
};

class HostkitGain : public testing::TestWithParam<GainCase> {};

TEST_P(HostkitGain, EachOutputCarriesItsInputTimesTheGain) {
  auto plugin = loadFixture(GetParam().library);
  ASSERT_TRUE(plugin);
  ASSERT_EQ(plugin->effect()->numInputs, GetParam().inputs);
  ASSERT_EQ(plugin->effect()->numOutputs, GetParam().outputs);
  plugin->start();
  plugin->setParameter(0, 0.25f);  // factor 0.5
  auto in = rampInputs<float>(GetParam().inputs);
  // Prefilled with -9, a value the gain can't produce from these inputs, so an output that was
  // never written fails the comparison.
  CFloatBuffers out(GetParam().outputs, kFrames, -9.0f);
  plugin->process(in.table(), out.table(), kFrames);
  for (int k = 0; k < GetParam().outputs; ++k)
    for (int i = 0; i < kFrames; i += 17) {
      // Outputs wrap round the inputs: with one input and two outputs, both carry channel 0.
      // Without inputs the expected source is a constant 1, and the condition also avoids a modulo
      // by zero.
      float source = GetParam().inputs ? ramp(k % GetParam().inputs, i) : 1.0f;
      ASSERT_FLOAT_EQ(out[k][i], source * 0.5f) << "output " << k << " frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, HostkitGain,
                         testing::Values(GainCase{"fx_gain", 2, 2},
                                         GainCase{"fx_gain_1in_1out", 1, 1},
                                         GainCase{"fx_gain_1in_2out", 1, 2},
                                         GainCase{"fx_gain_0in_1out", 0, 1},
                                         GainCase{"fx_gain_2in_1out", 2, 1}),
                         [](const testing::TestParamInfo<GainCase>& p) {
                           return std::string(p.param.library);
                         });

TEST(HostkitProcess, DoubleProcessingIsUsedWhereTheEffectDeclaresIt) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  plugin->start();
  auto in = rampInputs<double>(2);
  CBuffers<double> out(2, kFrames);
  plugin->processDouble(in.table(), out.table(), kFrames);
  // The fixture counts its own double calls, which shows that the host did not go through the
  // float path. No parameter was set, so the default gain must return the input unchanged.
  EXPECT_EQ(command(*plugin, fixtures::kCmdDoubleCalls), 1);
  EXPECT_DOUBLE_EQ(out[1][100], in[1][100]);
}

TEST(HostkitProcess, DoubleProcessingWithoutItsFlagIsNotCalledAndGivesSilence) {
  auto plugin = loadFixture("fx_oddrecord");
  ASSERT_TRUE(plugin);
  // The precondition of this test: the pointer is set although the effect does not declare double
  // support, so a host that looked only at the pointer would call it.
  ASSERT_NE(plugin->effect()->processDoubleReplacing, nullptr);
  plugin->start();
  auto in = rampInputs<double>(2);
  // Prefilled with 7, so the zeros below prove that the buffers were cleared and not merely left
  // alone.
  CBuffers<double> out(2, kFrames, 7.0);
  plugin->processDouble(in.table(), out.table(), kFrames);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(out[k][kFrames / 2], 0.0);
  // The float path of the same record works, and nothing read the bytes it never allocated.
  auto fin = rampInputs<float>(2);
  CFloatBuffers fout(2, kFrames);
  plugin->process(fin.table(), fout.table(), kFrames);
  EXPECT_FLOAT_EQ(fout[1][kFrames - 1], ramp(1, kFrames - 1));
  plugin->setParameter(0, 0.3f);
  EXPECT_EQ(plugin->getParameter(0), 0.3f);
}

TEST(HostkitProcess, AnEffectWithoutProcessReplacingAccumulatesIntoClearedOutputs) {
  auto plugin = loadFixture("fx_noreplacing");
  ASSERT_TRUE(plugin);
  plugin->start();
  // The effect adds to what the output already holds. If the 5.0 were not cleared first, frame 10
  // of channel 0 would read 5.01 instead of 0.01.
  auto in = rampInputs<float>(2);
  CFloatBuffers out(2, kFrames, 5.0f);  // what the host's buffers held before
  plugin->process(in.table(), out.table(), kFrames);
  EXPECT_FLOAT_EQ(out[0][10], ramp(0, 10));
  EXPECT_FLOAT_EQ(out[1][200], ramp(1, 200));
}

TEST(HostkitProcess, NothingIsCalledForAnEmptyBlock) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  plugin->start();
  CFloatBuffers in(2, 1), out(2, 1);
  plugin->process(in.table(), out.table(), 0);
  // Null tables with a negative length: the call has to return on the frame count before it reads
  // either table.
  plugin->processDouble(nullptr, nullptr, -5);
  EXPECT_EQ(command(*plugin, fixtures::kCmdProcessCalls), 0);
}

TEST(HostkitProcess, DelayShowsItsLatencyInTheRecordAndInTheSound) {
  auto plugin = loadFixture("fx_delay");
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effect()->initialDelay, fixtures::kDelayLatency);
  plugin->start();
  // Five blocks of 128 give a search of 640 frames, so kDelayLatency must lie below that for the
  // impulse to be found. The loop ends after the block that contains it.
  constexpr int kBlock = 128;
  CFloatBuffers in(2, kBlock), out(2, kBlock);
  int impulseAt = -1;
  for (int block = 0; block < 5 && impulseAt < 0; ++block) {
    // The input buffer is reused, so the impulse has to be erased after the first block; otherwise
    // one would enter at the start of every block.
    in[0][0] = block == 0 ? 1.0f : 0.0f;
    plugin->process(in.table(), out.table(), kBlock);
    for (int i = 0; i < kBlock; ++i)
      if (out[0][i] == 1.0f) impulseAt = block * kBlock + i;
  }
  EXPECT_EQ(impulseAt, fixtures::kDelayLatency);
}

TEST(HostkitProcess, LateLatencyArrivesFromInsideProcessing) {
  auto plugin = loadFixture("fx_delay_late");
  ASSERT_TRUE(plugin);
  plugin->start();
  EXPECT_EQ(plugin->effect()->initialDelay, 0);
  CFloatBuffers in(2, 32), out(2, 32);
  plugin->process(in.table(), out.table(), 32);
  // The two counts pin the moment: nothing is announced during the first 32 frames, and exactly
  // one change during the second 32.
  EXPECT_EQ(plugin->record().ioChanged, 0);
  plugin->process(in.table(), out.table(), 32);
  EXPECT_EQ(plugin->record().ioChanged, 1);
  EXPECT_EQ(plugin->effect()->initialDelay, fixtures::kDelayLatency);
}

// ---------------------------------------------------------------- MIDI

TEST(HostkitMidi, EventsReachTheEffectUnchangedAndInOrder) {
  auto plugin = loadFixture("fx_midirec");
  ASSERT_TRUE(plugin);
  plugin->start();
  // The third event lies at frame 306, past the end of the 256-frame block. The host must pass
  // that offset on unchanged; the marker is then expected on the last frame, 255.
  std::vector<vst::VstMidiEvent> events = {midiEvent(0x90, 60, 100, 0),
                                           midiEvent(0xB3, 7, 64, 10),
                                           midiEvent(0x80, 60, 0, kFrames + 50)};
  // A copy taken before the call, so that both the caller's list and what the fixture received can
  // be compared with the original bytes. Comparing whole structs with memcmp works because
  // midiEvent zeroes them first.
  const auto sent = events;
  EXPECT_EQ(plugin->processEvents(events), 1);
  EXPECT_EQ(std::memcmp(events.data(), sent.data(), sizeof(vst::VstMidiEvent) * sent.size()), 0)
      << "the caller's events were changed";
  EXPECT_EQ(command(*plugin, fixtures::kCmdEventCalls), 1);
  EXPECT_EQ(command(*plugin, fixtures::kCmdLastEventCount), 3);
  for (int i = 0; i < 3; ++i) {
    vst::VstMidiEvent got{};
    ASSERT_EQ(command(*plugin, fixtures::kCmdEventAt, i, &got), 1);
    EXPECT_EQ(std::memcmp(&got, &sent[i], sizeof(got)), 0) << "event " << i;
  }

  CFloatBuffers in(2, kFrames), out(2, kFrames);
  plugin->process(in.table(), out.table(), kFrames);
  EXPECT_EQ(out[0][0], fixtures::midiMarker(0x90, 60, 100));
  EXPECT_EQ(out[1][10], fixtures::midiMarker(0xB3, 7, 64));
  EXPECT_EQ(out[0][kFrames - 1], fixtures::midiMarker(0x80, 60, 0));
  // No new events are sent before this second block, so a marker at frame 0 could only be left
  // over from the first one.
  plugin->process(in.table(), out.table(), kFrames);
  EXPECT_EQ(out[0][0], 0.0f) << "events belong to the block after them only";
}

TEST(HostkitMidi, AnEmptyListIsStillDelivered) {
  auto plugin = loadFixture("fx_midirec");
  ASSERT_TRUE(plugin);
  // The call must go through even with nothing to deliver: the fixture sees one call with a count
  // of 0.
  plugin->processEvents({});
  EXPECT_EQ(command(*plugin, fixtures::kCmdEventCalls), 1);
  EXPECT_EQ(command(*plugin, fixtures::kCmdLastEventCount), 0);
}

TEST(HostkitMidi, MoreEventsThanTheReservedBlockAreAllDelivered) {
  auto plugin = loadFixture("fx_midirec");
  ASSERT_TRUE(plugin);
  // Exceeds the capacity by 3000, so the reserved block can't hold the list. The two data bytes
  // spell out the index in base 128: event 300 carries 44 and 2, which makes a shifted or repeated
  // event visible.
  const int count = hostkit::CPlugin::kEventCapacity + 3000;
  std::vector<vst::VstMidiEvent> events;
  for (int i = 0; i < count; ++i)
    events.push_back(midiEvent(0xB0, static_cast<unsigned char>(i % 128),
                               static_cast<unsigned char>(i / 128 % 128), i % kFrames));
  plugin->processEvents(events);
  EXPECT_EQ(command(*plugin, fixtures::kCmdLastEventCount), count);
  vst::VstMidiEvent last{};
  // Reads back the event at index kRecordedEvents - 1; the total is checked by the count alone.
  // kRecordedEvents must not exceed count, or the comparison would index past the end of events.
  ASSERT_EQ(command(*plugin, fixtures::kCmdEventAt, fixtures::kRecordedEvents - 1, &last), 1);
  EXPECT_EQ(std::memcmp(&last, &events[fixtures::kRecordedEvents - 1], sizeof(last)), 0);
  // A second, smaller list reuses the grown block.
  plugin->processEvents({midiEvent(0x90, 1, 2, 3)});
  EXPECT_EQ(command(*plugin, fixtures::kCmdLastEventCount), 1);
}

// ---------------------------------------------------------------- chunks

TEST(HostkitChunks, BankAndPresetChunksRestoreWhatTheyHeld) {
  // Each pass loads a new instance, so the bank round trip leaves no state behind for the preset
  // one.
  for (bool preset : {false, true}) {
    SCOPED_TRACE(preset ? "preset" : "bank");
    auto plugin = loadFixture("fx_chunks");
    ASSERT_TRUE(plugin);
    plugin->start();
    plugin->setParameter(1, 0.125f);
    auto saved = plugin->getChunk(preset);
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(fixtures::kChunkSize));
    // Moves the parameter away from the saved value, so that reading 0.125 afterwards can come
    // only from the chunk. Both numbers are exact in binary, which allows EXPECT_EQ.
    plugin->setParameter(1, 0.875f);
    plugin->record().clear();
    EXPECT_EQ(plugin->setChunk(saved, preset), 1);
    EXPECT_EQ(plugin->getParameter(1), 0.125f);
    // The fixture reports every parameter while it restores, as some real plug-ins do.
    EXPECT_EQ(plugin->record().automationSnapshot().size(),
              static_cast<std::size_t>(fixtures::kChunkParams));
  }
}

TEST(HostkitChunks, RefusedChunksChangeNothing) {
  auto plugin = loadFixture("fx_chunks");
  ASSERT_TRUE(plugin);
  // Taken before parameter 2 is set to 0.5, so a refused chunk that was applied even in part could
  // put the older value back and show in the last check.
  auto bank = plugin->getChunk(false);
  ASSERT_EQ(bank.size(), static_cast<std::size_t>(fixtures::kChunkSize));
  plugin->setParameter(2, 0.5f);
  // One byte short of kChunkSize: the smallest error in size must already be refused.
  auto shortened = bank;
  shortened.pop_back();
  EXPECT_EQ(plugin->setChunk(shortened, false), 0);
  EXPECT_EQ(plugin->setChunk(bank, true), 0) << "a bank given as a preset";
  EXPECT_EQ(plugin->setChunk({}, false), 0);
  EXPECT_EQ(plugin->getParameter(2), 0.5f);
}

TEST(HostkitChunks, AnEffectWithoutChunksGivesAnEmptyOne) {
  auto plugin = loadFixture("fx_gain");
  ASSERT_TRUE(plugin);
  EXPECT_TRUE(plugin->getChunk(false).empty());
  EXPECT_TRUE(plugin->getChunk(true).empty());
}

// ---------------------------------------------------------------- programs and pins

TEST(HostkitPrograms, ManyProgramsWithALongNameAreReadWhole) {
  for (const char* library : {"fx_programs", "fx_programs_noindex"}) {
    SCOPED_TRACE(library);
    auto plugin = loadFixture(library);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->effect()->numPrograms, fixtures::kManyPrograms);
    bool indexed = false;
    // The flag tells whether the effect answered the indexed query. fx_programs_noindex must leave
    // it false, and the name is then not examined.
    std::string name = plugin->programNameIndexed(fixtures::kLongProgram, &indexed);
    EXPECT_EQ(indexed, std::string(library) == "fx_programs");
    if (indexed) {
      EXPECT_EQ(name, fixtures::programName(fixtures::kLongProgram));
    }
    // The current-program route has to work for both libraries, with or without indexed names:
    // select the program, then ask for its name. The size check catches a name cut off by too
    // small a buffer.
    plugin->dispatch(vst::effSetProgram, 0, fixtures::kLongProgram);
    EXPECT_EQ(plugin->programName().size(), static_cast<std::size_t>(fixtures::kLongProgramName));
    plugin->dispatch(vst::effSetProgram, 0, 250);
    EXPECT_EQ(plugin->programName(), "Program 250");
    EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 250);
    // In this fixture parameter 0 follows the selected program, so it confirms that the program
    // change took effect and not only the name.
    EXPECT_FLOAT_EQ(plugin->getParameter(0), 250.0f / (fixtures::kManyPrograms - 1));
  }
}

// An output pin with the flags and arrangement it must report. Labels are not listed because the
// test derives them from the pin number.
struct PinCase {
  int pin;
  vst::int32 flags;
  vst::int32 arrangement;
};

class HostkitMultiOutPins : public testing::TestWithParam<PinCase> {};

TEST_P(HostkitMultiOutPins, OutputPinsDescribeThemselvesAndInputsDoNot) {
  auto plugin = loadFixture("fx_multiout");
  ASSERT_TRUE(plugin);
  vst::VstPinProperties pin;
  // Filled with a non-zero pattern, so flags of 0 after the refused query show that the record was
  // cleared for the caller.
  std::memset(&pin, 0x55, sizeof(pin));
  // The pin number counts outputs; the modulo brings it into the input range, so the refusal is
  // not caused by an index out of bounds.
  EXPECT_FALSE(plugin->pinProperties(true, GetParam().pin % fixtures::kMultiOutInputs, &pin));
  EXPECT_EQ(pin.flags, 0) << "an unanswered query leaves the zeroed record";
  ASSERT_TRUE(plugin->pinProperties(false, GetParam().pin, &pin));
  EXPECT_EQ(pin.flags, GetParam().flags);
  EXPECT_EQ(pin.arrangementType, GetParam().arrangement);
  EXPECT_EQ(std::string(pin.label), "Out " + std::to_string(GetParam().pin + 1));
  // The short label fills its eight bytes, as "Output01" does for pin 0, which leaves no room for
  // a terminator. The ninth byte here supplies it.
  char shortLabel[9] = {};
  std::memcpy(shortLabel, pin.shortLabel, 8);
  EXPECT_EQ(std::string(shortLabel), "Output0" + std::to_string(GetParam().pin + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Pins, HostkitMultiOutPins,
    testing::Values(PinCase{0, vst::kPinIsActive, vst::kSpeakerArrEmpty},
                    PinCase{1, vst::kPinIsActive, vst::kSpeakerArrEmpty},
                    PinCase{2, vst::kPinIsActive | vst::kPinIsStereo, vst::kSpeakerArrStereo},
                    PinCase{3, vst::kPinIsActive | vst::kPinIsStereo, vst::kSpeakerArrStereo},
                    PinCase{4, vst::kPinIsActive, vst::kSpeakerArrMono},
                    PinCase{5, vst::kPinIsActive, vst::kSpeakerArrMono}));

TEST(HostkitProcess, MultiOutMarksEveryOutputPin) {
  auto plugin = loadFixture("fx_multiout");
  ASSERT_TRUE(plugin);
  plugin->start();
  auto in = rampInputs<float>(fixtures::kMultiOutInputs);
  CFloatBuffers out(fixtures::kMultiOutOutputs, kFrames);
  plugin->process(in.table(), out.table(), kFrames);
  // Each output carries input k % 2 plus k + 1 marks, so no two share an expected value by
  // accident of wiring: output 3 holds 0.35 plus four marks.
  for (int k = 0; k < fixtures::kMultiOutOutputs; ++k)
    EXPECT_FLOAT_EQ(out[k][100], ramp(k % 2, 100) + static_cast<float>(k + 1) * fixtures::kPinMark) << k;
  // The host must hand the block over in one piece: a split into smaller calls would leave the
  // largest block below kFrames.
  EXPECT_EQ(command(*plugin, fixtures::kCmdLargestBlock), kFrames);
}

}  // namespace
