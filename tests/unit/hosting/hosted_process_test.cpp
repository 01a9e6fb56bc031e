// CHostedPlugin on the audio thread: the channel adaptation, dummy pins, long blocks, MIDI.
// Runs under RealtimeSanitizer: Process and ProcessEvents must not allocate, lock or call the
// system for blocks of up to 65,536 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/probe/probe_protocol.h"
#include "tests/unit/hosting/test_owner.h"

using hostingtest::command;
using hostingtest::libraryPath;

namespace {

// Lies outside both input signals, which stay between -0.8 and 0.8, so in an output buffer it
// marks a sample nobody wrote.
constexpr float kUntouched = 7.0f;

// One sine cycle takes about 628 frames, so a shifted block shows up as wrong values.
float left(int i) {
  return std::sin(0.01f * static_cast<float>(i)) * 0.8f;
}
// Climbs from -0.5 to 0.3997 and starts over at every 3000th frame. It shares no shape with left,
// so swapped or mixed channels can be told apart.
float right(int i) {
  return -0.5f + 0.0003f * static_cast<float>(i % 3000);
}

// Channel buffers and the pointer arrays handed to Process, made before processing starts.
struct Block {
  // With signal set, even channels carry left and odd ones right; otherwise each sample is
  // kUntouched. The pointers stay valid because data is never resized after this.
  Block(int channels, int frames, bool signal)
      : data(static_cast<std::size_t>(channels),
             std::vector<float>(static_cast<std::size_t>(frames))),
        pointers(static_cast<std::size_t>(channels)) {
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) {
        data[c][i] = signal ? (c % 2 == 0 ? left(i) : right(i)) : kUntouched;
      }
      pointers[c] = data[c].data();
    }
  }
  // Gives the channel pointers moved on by offset frames, for handing over a block in pieces. The
  // array belongs to this Block and the next call overwrites it, so one Block cannot supply two
  // offsets to the same Process call.
  float** at(int offset) {
    offsets.resize(pointers.size());
    for (std::size_t c = 0; c < pointers.size(); ++c) offsets[c] = pointers[c] + offset;
    return offsets.data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
  std::vector<float*> offsets;
};

// Builds a plug-in without an owner and loads a fixture into it. A non-zero block size is set
// before Load, so that it already holds while the library is opened. A failed load is recorded
// with the library's name, but the object is still returned, because a fatal assertion needs a
// function returning void.
std::unique_ptr<CHostedPlugin> loaded(const char* library, std::int32_t blockSize = 0) {
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  if (blockSize) plugin->SetBlockSize(blockSize);
  EXPECT_EQ(plugin->Load(libraryPath(library).c_str(), false), kHostedOk) << library;
  return plugin;
}

// ---- channel adaptation

using Expected = float (*)(int channel, float a, float b);

struct AdaptCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* library;
  // The channel counts the caller passes to Process; the plug-in's own pin counts may differ.
  int inputs;
  int outputs;
  Expected expected;  // per output channel, from the two input signals
};

// Tells which output pin reached a channel. The fx_multiout rows expect 3 marks on the left and 4
// on the right, so mixing that pair for a single input a gives a + 3.5 marks.
constexpr float kMark = fixtures::kPinMark;

// clang-format off
const AdaptCase kAdaptCases[] = {
    {"StereoPassesStereo", "fx_gain", 2, 2, [](int c, float a, float b) { return c ? b : a; }},
    {"OneChannelFeedsBothStereoInputs", "fx_gain", 1, 2, [](int, float a, float) { return a; }},
    {"StereoOutputIsMixedToOne", "fx_gain", 2, 1,
     [](int, float a, float b) { return (a + b) * 0.5f; }},
    {"OneIntoStereoAndBackToOne", "fx_gain", 1, 1,
     [](int, float a, float) { return (a + a) * 0.5f; }},
    {"TwoChannelsAreMixedForAMonoEffectAndCopiedBack", "fx_gain_1in_1out", 2, 2,
     [](int, float a, float b) { return (a + b) * 0.5f; }},
    {"MonoEffectCopiesItsOutputToTheSecondChannel", "fx_gain_1in_1out", 1, 2,
     [](int, float a, float) { return a; }},
    {"MonoEffectTakesTheMixOfTwo", "fx_gain_1in_1out", 2, 1,
     [](int, float a, float b) { return (a + b) * 0.5f; }},
    {"OneInTwoOutIsFedTheMix", "fx_gain_1in_2out", 2, 2,
     [](int, float a, float b) { return (a + b) * 0.5f; }},
    {"NoInputsStillGiveOutput", "fx_gain_0in_1out", 2, 2, [](int, float, float) { return 1.0f; }},
    {"FallbackMonoOutputIsCopied", "fx_gain_2in_1out", 2, 2, [](int, float a, float) { return a; }},
    {"OutputsComeFromTheFirstStereoPin", "fx_multiout", 2, 2,
     [](int c, float a, float b) { return c ? b + 4 * kMark : a + 3 * kMark; }},
    {"StereoPinPairMixedToOne", "fx_multiout", 1, 1,
     [](int, float a, float) { return ((a + 3 * kMark) + (a + 4 * kMark)) * 0.5f; }},
    {"FurtherInputsReadTheDummyInput", "hosting_probe_plain_4in_2out", 2, 2,
     [](int c, float a, float b) { return c ? b * 2 : a; }},
    {"FurtherOutputsWriteTheDummyOutput", "hosting_probe_plain_2in_6out", 2, 2,
     [](int c, float a, float b) { return c ? b * 2 : a; }},
    // The pair starts at the last pin: its partner is no pin of the effect and stays as it was.
    {"PairAtTheLastPin", "hosting_probe_lastpin_2in_256out", 2, 2,
     [](int c, float, float b) { return c ? kUntouched : b * 256; }},
    {"UnsupportedCountsLeaveTheOutputs", "fx_gain", 2, 3,
     [](int, float, float) { return kUntouched; }},
};
// clang-format on

class Adaptation : public ::testing::TestWithParam<AdaptCase> {};

// Runs one 512-frame block per row and compares each output sample with the row's formula. The
// outputs start as kUntouched, so rows that expect a buffer to be left alone are checked by the
// same loop.
TEST_P(Adaptation, GivesEachOutputItsSignal) {
  const AdaptCase& c = GetParam();
  auto plugin = loaded(c.library);
  constexpr int kFrames = 512;
  Block in(c.inputs, kFrames, true);
  Block out(c.outputs, kFrames, false);
  plugin->Process(in.pointers.data(), out.pointers.data(), c.inputs, c.outputs, kFrames);
  for (int ch = 0; ch < c.outputs; ++ch) {
    for (int i = 0; i < kFrames; ++i) {
      // The stored inputs, not a recomputation that may keep excess precision.
      const float a = in.data[0][i];
      // With a single input both arguments are the same sample, so a formula may use b without
      // reading a channel that does not exist.
      const float b = c.inputs > 1 ? in.data[1][i] : a;
      // Allows a few units in the last place, because mixing may round differently from the
      // formula here.
      ASSERT_FLOAT_EQ(out.data[ch][i], c.expected(ch, a, b)) << "channel " << ch << " frame " << i;
    }
  }
  // The caller's inputs are never written, not even to mix them.
  Block original(c.inputs, kFrames, true);
  // The signals depend only on channel and frame, so a freshly built block equals the inputs as
  // they were and can be compared exactly.
  for (int ch = 0; ch < c.inputs; ++ch) {
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(in.data[ch][i], original.data[ch][i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Adaptation, ::testing::ValuesIn(kAdaptCases),
                         [](const ::testing::TestParamInfo<AdaptCase>& param) {
                           // Replaces the default numeric suffix, so a failure names its layout.
                           return std::string(param.param.name);
                         });

// The same pointer array serves as inputs and outputs. The mix for the mono effect needs both
// channels, so it has to be taken before either of them is overwritten; the expected values come
// from a second block because io no longer holds its inputs.
TEST(HostedProcess, InPlaceBuffersAreProcessed) {
  auto plugin = loaded("fx_gain_1in_1out");
  Block io(2, 256, true);
  const Block original(2, 256, true);
  plugin->Process(io.pointers.data(), io.pointers.data(), 2, 2, 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_FLOAT_EQ(io.data[0][i], (original.data[0][i] + original.data[1][i]) * 0.5f);
    ASSERT_FLOAT_EQ(io.data[1][i], io.data[0][i]);
  }
}

// Two channels into a mono effect whose output is copied up: however the caller's buffers
// overlap, both outputs carry the effect's output of the mix of the inputs as they came.
TEST(HostedProcess, TwoChannelsIntoAMonoEffectWhateverTheBuffersShare) {
  // The enumerators index the buffers array built in the loop, so both must keep the same order;
  // kNone selects its null entry.
  enum Buffer { kOut0, kOut1, kIn0, kIn1, kNone };
  struct Case {
    const char* name;
    Buffer first, second;  // what the caller hands as its two outputs
  };
  const Case cases[] = {
      {"separate", kOut0, kOut1},
      {"one buffer for both", kOut0, kOut0},
      {"second is the first input", kOut0, kIn0},
      {"second is the second input", kOut0, kIn1},
      {"inputs swapped", kIn1, kIn0},
      {"second missing", kOut0, kNone},
  };
  // One instance serves all the cases, so each layout after the first also follows a block with a
  // different one.
  auto plugin = loaded("fx_gain_1in_1out");
  constexpr int kFrames = 300;  // not a whole number of vector groups
  const Block original(2, kFrames, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case, because a case that writes its output over an input destroys that
    // signal.
    Block in(2, kFrames, true);
    Block out(2, kFrames, false);
    float* buffers[] = {out.pointers[0], out.pointers[1], in.pointers[0], in.pointers[1], nullptr};
    float* outputs[] = {buffers[c.first], buffers[c.second]};
    plugin->Process(in.pointers.data(), outputs, 2, 2, kFrames);
    for (float* output : outputs) {
      // A missing output has nothing to compare. That case still shows that the call returns and
      // that the first channel is right.
      if (!output) continue;
      for (int i = 0; i < kFrames; ++i) {
        ASSERT_FLOAT_EQ(output[i], (original.data[0][i] + original.data[1][i]) * 0.5f) << i;
      }
    }
  }
}

// Output buffers a few bytes apart modulo 4 KiB (hosts lay their channels out as they like)
// make the copy-up run the other way round: the signals are the same as with any other layout.
TEST(HostedProcess, CopyUpIntoBuffersJustPastEachOtherModulo4KiBGivesTheSameSignals) {
  struct Case {
    const char* library;
    int inputs;
  };
  constexpr int kFrames = 1000;
  // 1024 floats of 4 bytes make the 4 KiB after which the low address bits repeat.
  constexpr std::size_t kPage = 1024;  // floats
  for (const Case& c :
       {Case{"fx_gain_1in_1out", 2}, Case{"fx_gain_1in_1out", 1}, Case{"fx_gain_2in_1out", 2}}) {
    // In bytes the distances are 4, 16 and 240.
    for (std::size_t past : {1u, 4u, 60u}) {  // floats: the second output this far past
      SCOPED_TRACE(std::string(c.library) + " " + std::to_string(c.inputs) + " past " +
                   std::to_string(past));
      auto plugin = loaded(c.library);
      Block in(c.inputs, kFrames, true);
      // The reference: the same inputs through the same plug-in, into two separately allocated
      // buffers.
      Block apart(2, kFrames, false);
      plugin->Process(in.pointers.data(), apart.pointers.data(), c.inputs, 2, kFrames);
      std::vector<float> shared(4 * kPage + past + kFrames, kUntouched);
      // The outputs never overlap: the first covers floats 0 to 999 and, for past = 1, the second
      // covers 2049 to 3048. Modulo 1024 floats, however, the second starts just one float after
      // the first.
      float* outputs[] = {shared.data(), shared.data() + 2 * kPage + past};
      plugin->Process(in.pointers.data(), outputs, c.inputs, 2, kFrames);
      for (int ch = 0; ch < 2; ++ch) {
        // Compared exactly, since the direction of a copy must not change a single bit.
        for (int i = 0; i < kFrames; ++i) ASSERT_EQ(outputs[ch][i], apart.data[ch][i]) << i;
      }
    }
  }
}

TEST(HostedProcess, OneChannelInPlaceFeedsBothInputsOfAStereoPlugin) {
  // The effect writes its first output before it reads its second input: both inputs must
  // still read the block as it came, not what the effect already wrote over it.
  auto plugin = loaded("fx_gain");
  // A factor of 1 would hide the mistake, since the first output would then equal the input. With
  // 0.5, a second input read after the first output was written would give 0.25 times the signal.
  plugin->SetParameter(0, 0.25f);  // factor 0.5
  // With one output the two halved channels are mixed, (0.5a + 0.5a) / 2 = 0.5a, so both layouts
  // expect the same value.
  for (int outputs : {1, 2}) {
    Block io(2, 256, true);
    const Block original(2, 256, true);
    plugin->Process(io.pointers.data(), io.pointers.data(), 1, outputs, 256);
    for (int c = 0; c < outputs; ++c)
      for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(io.data[c][i], original.data[0][i] * 0.5f) << outputs << " " << c;
  }
}

// Covers an input array that is null as a whole and one with a single null entry. Neither may make
// Process skip the block: the output has to become zero where it held kUntouched.
TEST(HostedProcess, MissingBuffersReadSilence) {
  auto plugin = loaded("fx_gain");
  Block out(2, 128, false);
  plugin->Process(nullptr, out.pointers.data(), 2, 2, 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(out.data[0][i], 0.0f);
  Block in(2, 128, true);
  // Just this channel turns silent; its neighbour must still pass through.
  in.pointers[1] = nullptr;
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 128);
  for (int i = 0; i < 128; ++i) {
    ASSERT_FLOAT_EQ(out.data[0][i], in.data[0][i]);
    ASSERT_EQ(out.data[1][i], 0.0f);
  }
}

// Calls the object before any Load and again after Unload. The output block is not refilled in
// between, so the single check at the end covers both Process calls.
TEST(HostedProcess, EmptyOrUnloadedObjectLeavesTheOutputs) {
  auto plugin = std::make_unique<CHostedPlugin>(0, nullptr);
  Block in(2, 64, true);
  Block out(2, 64, false);
  // A note-on for note 60 with velocity 100 at frame 0.
  MidiEventRecord record{0, 0x90, 60, 100, 0};
  plugin->ProcessEvents(&record, 1);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 64);
  ASSERT_EQ(plugin->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  plugin->Unload();
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out.data[0][i], kUntouched);
}

// The probe counts its processing calls. The count must stay 0 after -16 frames, and the valid
// block that follows shows that the counter does move.
TEST(HostedProcess, NegativeFrameCountsAreNotPassedOn) {
  auto plugin = loaded("hosting_probe_plain_2in_2out");
  Block in(2, 16, true);
  Block out(2, 16, false);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, -16);
  EXPECT_EQ(command(plugin->GetEffect(), probe::kCmdProcessCalls), 0);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 16);
  EXPECT_EQ(command(plugin->GetEffect(), probe::kCmdProcessCalls), 1);
}

// ---- long blocks

struct LongCase {
  const char* library;
  int inputs;
  int outputs;
};

class LongBlocks : public ::testing::TestWithParam<LongCase> {};

// Sends the same signal once as a whole and once split at kMaxBlock, then compares exactly.
// Whatever an effect remembers between blocks, such as a delay line, has to carry over the split.
TEST_P(LongBlocks, AreProcessedAsIfInPieces) {
  const LongCase& c = GetParam();
  constexpr int kFrames = 100000;
  constexpr int kPiece = CHostedPlugin::kMaxBlock;
  // Two instances, so that neither run starts with state left by the other.
  auto whole = loaded(c.library);
  auto pieces = loaded(c.library);
  Block in(c.inputs, kFrames, true);
  Block outWhole(c.outputs, kFrames, false);
  Block outPieces(c.outputs, kFrames, false);

  whole->Process(in.pointers.data(), outWhole.pointers.data(), c.inputs, c.outputs, kFrames);
  // The two at calls belong to different Blocks, so neither overwrites the other's pointers.
  pieces->Process(in.at(0), outPieces.at(0), c.inputs, c.outputs, kPiece);
  pieces->Process(in.at(kPiece), outPieces.at(kPiece), c.inputs, c.outputs, kFrames - kPiece);

  for (int ch = 0; ch < c.outputs; ++ch) {
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(outWhole.data[ch][i], outPieces.data[ch][i]) << "channel " << ch << " frame " << i;
    }
  }
  // Equality alone would also hold if both runs left their outputs alone; this shows that the
  // block was processed to its last frame.
  EXPECT_NE(outWhole.data[0][kFrames - 1], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LongBlocks,
                         ::testing::Values(LongCase{"fx_delay", 2, 2},
                                           LongCase{"fx_multiout", 2, 2},
                                           LongCase{"fx_gain_1in_1out", 2, 2},
                                           LongCase{"fx_gain", 2, 1},
                                           LongCase{"hosting_probe_plain_4in_2out", 2, 2}),
                         [](const ::testing::TestParamInfo<LongCase>& param) {
                           // Builds names such as fx_delay_2in_2out. The counts are included
                           // because a test name must be unique within the suite.
                           return std::string(param.param.library) + "_" +
                                  std::to_string(param.param.inputs) + "in_" +
                                  std::to_string(param.param.outputs) + "out";
                         });

// The largest block the fixture saw must be the full 100000 frames, which rules out splitting on
// the way to it.
TEST(HostedProcess, LongBlockReachesThePluginInOneCall) {
  auto plugin = loaded("fx_delay");
  constexpr int kFrames = 100000;
  Block in(2, kFrames, true);
  Block out(2, kFrames, false);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, kFrames);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLargestBlock), kFrames);
  // Starts at the latency so that the input index never falls below 0, then samples about a
  // hundred frames spread over the block.
  for (int i = fixtures::kDelayLatency; i < kFrames; i += 997) {
    ASSERT_FLOAT_EQ(out.data[0][i], in.data[0][i - fixtures::kDelayLatency]) << i;
  }
}

// ---- MIDI

std::vector<MidiEventRecord> records(int count) {
  std::vector<MidiEventRecord> list(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Record 100, for example, is a note-on on channel 4 for note 100 at frame 36. Frames start
    // again at 0 after 63, so the list is not in time order beyond 64 records.
    list[i] = {static_cast<std::uint8_t>(i % 16), 0x90, static_cast<std::uint8_t>(i % 128), 100,
               i % 64};
  }
  return list;
}

// Of 10000 records the last 1808 are dropped, not sent in a second call. A list of exactly 8192
// passes whole, which pins the limit from both sides.
TEST(HostedEvents, AtMost8192ReachThePlugin) {
  auto plugin = loaded("fx_midirec");
  ASSERT_TRUE(plugin->ReceivesMidi());
  std::vector<MidiEventRecord> list = records(10000);
  plugin->ProcessEvents(list.data(), static_cast<std::uint32_t>(list.size()));
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventCalls), 1);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 8192);
  plugin->ProcessEvents(list.data(), 8192);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 8192);
}

TEST(HostedEvents, RecordsBecomeMidiEventsWithTheirBitsMasked) {
  auto plugin = loaded("fx_midirec");
  // Channel 0x13 keeps its low four bits, 3, and status 0x95 its high four, 0x90, which join to
  // 0x93. The data bytes keep seven bits: 0xFF becomes 0x7F and 0x80 becomes 0. In the second
  // record 0xB0 and 0x0F give 0xBF.
  const MidiEventRecord list[] = {{0x13, 0x95, 0xFF, 0x80, 17}, {0x0F, 0xB0, 7, 127, 0}};
  plugin->ProcessEvents(list, 2);
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 2);
  vst::VstMidiEvent event;
  // Filled with a non-zero pattern, so a field that the fixture did not fill in cannot pass for a
  // zero.
  std::memset(&event, 0x5A, sizeof(event));
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventAt, 0, &event), 1);
  EXPECT_EQ(event.type, vst::kVstMidiType);
  EXPECT_EQ(event.byteSize, 32);
  EXPECT_EQ(event.deltaFrames, 17);
  EXPECT_EQ(event.flags, 0);
  EXPECT_EQ(event.noteLength, 0);
  EXPECT_EQ(event.noteOffset, 0);
  // The cast matters where char is signed: 0x93 would otherwise compare as -109.
  EXPECT_EQ(static_cast<unsigned char>(event.midiData[0]), 0x93);
  EXPECT_EQ(static_cast<unsigned char>(event.midiData[1]), 0x7F);
  EXPECT_EQ(static_cast<unsigned char>(event.midiData[2]), 0x00);
  EXPECT_EQ(event.midiData[3], 0);
  EXPECT_EQ(event.detune, 0);
  EXPECT_EQ(event.noteOffVelocity, 0);
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventAt, 1, &event), 1);
  EXPECT_EQ(static_cast<unsigned char>(event.midiData[0]), 0xBF);

  // The plug-in renders the events of the block in the next processing call.
  Block in(2, 64, true);
  Block out(2, 64, false);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 64);
  // Frame 17 is the first record's offset, and the marker is built from the masked bytes, not from
  // those handed in.
  EXPECT_EQ(out.data[0][17], fixtures::midiMarker(0x93, 0x7F, 0x00));
}

// Goes through three filter settings on one instance: one that matches some records, one that
// matches none, and 0, which lets everything through.
TEST(HostedEvents, ChannelFilterPassesOnlyItsChannel) {
  auto plugin = loaded("fx_midirec");
  std::vector<MidiEventRecord> list = records(64);  // channels 0..15, four times
  plugin->SetMidiChannelFilter(3);                  // MIDI channel 3: records of channel 2
  plugin->ProcessEvents(list.data(), 64);
  ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 4);
  vst::VstMidiEvent event;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventAt, i, &event), 1);
    EXPECT_EQ(static_cast<unsigned char>(event.midiData[0]), 0x92);
    // Channel 2 belongs to records 2, 18, 34 and 50, whose note numbers equal their positions.
    EXPECT_EQ(event.midiData[1], 2 + 16 * i);
  }
  // A filter that nothing matches still sends the (empty) block.
  plugin->SetMidiChannelFilter(16);
  // Fifteen records use channels 0 to 14, so a filter for MIDI channel 16 finds nothing.
  list = records(15);
  plugin->ProcessEvents(list.data(), 15);
  // The count includes the call made under the first filter.
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventCalls), 2);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 0);
  plugin->SetMidiChannelFilter(0);
  plugin->ProcessEvents(list.data(), 15);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 15);
}

// A null list is allowed when the count is 0, and the receiver still gets its call, with no events
// in it.
TEST(HostedEvents, EmptyBlockIsSentToAReceiver) {
  auto plugin = loaded("fx_midirec");
  plugin->ProcessEvents(nullptr, 0);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventCalls), 1);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdLastEventCount), 0);
}

// The counterpart of the empty block above: without a wish for MIDI, neither ten records nor none
// lead to a call.
TEST(HostedEvents, PluginThatDoesNotWantThemGetsNoBlockAtAll) {
  auto plugin = loaded("fx_gain");
  ASSERT_FALSE(plugin->ReceivesMidi());
  std::vector<MidiEventRecord> list = records(10);
  plugin->ProcessEvents(list.data(), 10);
  plugin->ProcessEvents(list.data(), 0);
  EXPECT_EQ(command(plugin->GetEffect(), fixtures::kCmdEventCalls), 0);
}

// ---- plug-ins that call the host from their audio thread

TEST(HostedProcess, LatencySetWhileProcessingIsReported) {
  auto plugin = loaded("fx_delay_late");
  EXPECT_EQ(plugin->GetInitialDelay(), 0);
  Block in(2, 256, true);
  Block out(2, 256, false);
  // Runs one block more than kLateBlocks. Nothing but Process is called before the delay is read
  // again, so the new latency must show without further help from the host's side.
  for (int block = 0; block <= fixtures::kLateBlocks; ++block) {
    plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 256);
  }
  EXPECT_EQ(plugin->GetInitialDelay(), fixtures::kDelayLatency);
}

// During each block the probe asks for automation, a window size, the time, the sample rate and
// more. Processing has to go on undisturbed: four blocks give four calls.
TEST(HostedProcess, HostCallsFromProcessingAreAnsweredInPlace) {
  auto plugin = loaded("hosting_probe_audiothread_2in_2out", 256);
  Block in(2, 256, true);
  Block out(2, 256, false);
  for (int block = 0; block < 4; ++block) {
    plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 256);
  }
  EXPECT_EQ(command(plugin->GetEffect(), probe::kCmdProcessCalls), 4);
  // The probe multiplies output pin p by p + 1, hence 2 for the second channel.
  for (int i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(out.data[1][i], in.data[1][i] * 2);
  // The size request must not open an editor.
  EXPECT_FALSE(plugin->IsEditorOpen());
}

TEST(HostedProcess, AutomationFromTheAudioThreadReachesTheOwner) {
  // Declared before the plug-in, so it is destroyed after it and outlives everything that may
  // still call it.
  auto owner = std::make_unique<CTestOwner>();
  auto plugin = std::make_unique<CHostedPlugin>(6, owner.get());
  ASSERT_EQ(plugin->Load(libraryPath("hosting_probe_audiothread_2in_2out").c_str(), false),
            kHostedOk);
  Block in(2, 64, true);
  Block out(2, 64, false);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 64);
  plugin->Process(in.pointers.data(), out.pointers.data(), 2, 2, 64);
  // Fatal on failure, because the lines below read the second entry, which exists only if both
  // blocks reported.
  ASSERT_EQ(owner->automations.load(), 2);
  EXPECT_EQ(owner->automation[1].row, 6);
  EXPECT_EQ(owner->automation[1].index, 0);
  EXPECT_EQ(owner->automation[1].value, 0.75f);
}

}  // namespace
