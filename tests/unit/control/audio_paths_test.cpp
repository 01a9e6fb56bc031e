// The Control's audio paths in-process: the own track, the Client services, and the MIDI the
// rows receive on either path. Also run under RealtimeSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "control/engine_index.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/control/support.h"

namespace {

using namespace control;
using ctltest::Block;

constexpr int kFrames = 256;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { control = std::make_unique<CPlugin>(-1, -1); }
  void set(int index, float value) { control->setParameter(index, value, 0, false); }
  // Loads fx_gain into row r with output = input * factor.
  void gainRow(int r, float factor) {
    ASSERT_EQ(control->loadRow(r, ctltest::fixturePath("fx_gain").c_str(), false), kHostedOk);
    control->rowPlugin(r)->SetParameter(0, factor / 2.0f);
  }
  void load(int r, const char* fixture) {
    ASSERT_EQ(control->loadRow(r, ctltest::fixturePath(fixture).c_str(), false), kHostedOk);
  }
  // Client c's block of `frames` through the Control.
  Block client(int c, const Block& in, int frames = kFrames, int channels = 2) {
    Block input = in;
    Block out(channels, frames, -7.0f);
    control->processClient(c, input.raw(), out.raw(), channels, channels, frames, kFormatFloat32);
    return out;
  }
  Block own(const Block& in, int frames = kFrames, int numIn = 2, int numOut = 2) {
    Block input = in;
    Block out(numOut, frames, -7.0f);
    control->processAudio(input.raw(), out.raw(), numIn, numOut, frames, kFormatFloat32, 0);
    return out;
  }
  std::unique_ptr<CPlugin> control;
};

void expectScaled(const Block& out, const Block& in, float factor, const char* what) {
  ASSERT_EQ(out.data.size(), in.data.size()) << what;
  for (std::size_t c = 0; c < in.data.size(); ++c)
    for (std::size_t i = 0; i < in.data[c].size(); ++i)
      ASSERT_NEAR(out.data[c][i], factor * in.data[c][i], 1e-6) << what << " ch " << c << " @" << i;
}

// ---- the Client path

TEST_F(AudioTest, ClientBlockIsProcessedByItsRow) {
  gainRow(2, 0.5f);
  set(RowClient(2), 5.0f);  // Client number 4
  const Block in = ctltest::signalBlock(2, kFrames);
  expectScaled(client(4, in), in, 0.5f, "linked row");
}

TEST_F(AudioTest, ClientBlockPassesThroughWhenNoRowProcessesIt) {
  const struct {
    const char* what;
    float bypass;
    float onControl;
    bool loaded;
    int client;
  } cases[] = {
      {"bypass 0.51", 0.51f, 0.0f, true, 4},
      {"row on the Control's track", 0.0f, 1.0f, true, 4},
      {"row without plug-in", 0.0f, 0.0f, false, 4},
      {"number no row links", 0.0f, 0.0f, true, 3},
      {"number out of range", 0.0f, 0.0f, true, 200},
      {"negative number", 0.0f, 0.0f, true, -1},
  };
  const Block in = ctltest::signalBlock(2, kFrames);
  for (const auto& c : cases) {
    control = std::make_unique<CPlugin>(-1, -1);
    if (c.loaded) gainRow(2, 0.5f);
    set(RowClient(2), 5.0f);
    set(Bypass(2), c.bypass);
    set(RowOnControl(2), c.onControl);
    expectScaled(client(c.client, in), in, 1.0f, c.what);
  }
}

TEST_F(AudioTest, BypassAtOneHalfStillProcesses) {
  gainRow(0, 0.5f);
  set(RowClient(0), 1.0f);
  set(Bypass(0), 0.5f);
  const Block in = ctltest::signalBlock(2, kFrames);
  expectScaled(client(0, in), in, 0.5f, "0.5");
}

TEST_F(AudioTest, BlockLongerThanThePlugInWasPreparedForGoesInPieces) {
  control->setBlockSize(256);
  load(1, "fx_delay");
  set(RowClient(1), 3.0f);
  CHostedPlugin* delay = control->rowPlugin(1);
  const Block in = ctltest::signalBlock(2, 600);
  const Block out = client(2, in, 600);
  EXPECT_EQ(ctltest::fixtureCommand(delay, fixtures::kCmdProcessCalls), 3);
  EXPECT_EQ(ctltest::fixtureCommand(delay, fixtures::kCmdLargestBlock), 256);
  // Continuous across the pieces: the input again, fixtures::kDelayLatency frames late.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 600; ++i)
      ASSERT_EQ(out.data[c][i],
                i < fixtures::kDelayLatency ? 0.0f : in.data[c][i - fixtures::kDelayLatency])
          << c << "@" << i;
  client(2, in, 256);
  EXPECT_EQ(ctltest::fixtureCommand(delay, fixtures::kCmdProcessCalls), 4);
}

// A host suspends the Control before it closes it or changes its rate, and the Control switches
// its rows' plug-ins off. A Client linked to such a row must not process the suspended plug-in
// (fx_strict turns such a block into NaN, as a plug-in reading the buffers it freed would
// crash): its audio passes through until the Control is resumed.
TEST_F(AudioTest, ClientOfASuspendedRowPassesThroughUntilTheControlResumes) {
  load(0, "fx_strict");
  set(RowClient(0), 1.0f);
  CHostedPlugin* strict = control->rowPlugin(0);
  const Block in = ctltest::signalBlock(2, kFrames);
  control->setSuspended(true);
  expectScaled(client(0, in), in, 1.0f, "suspended");
  EXPECT_EQ(ctltest::fixtureCommand(strict, fixtures::kCmdSuspendedBlocks), 0);
  EXPECT_EQ(ctltest::fixtureCommand(strict, fixtures::kCmdProcessCalls), 0);
  control->setSuspended(false);
  expectScaled(client(0, in), in, 1.0f, "resumed");
  EXPECT_EQ(ctltest::fixtureCommand(strict, fixtures::kCmdProcessCalls), 1);
  EXPECT_EQ(ctltest::fixtureCommand(strict, fixtures::kCmdSuspendedBlocks), 0);
}

// A stereo row takes a Client's first two channels; the others pass their input through and
// outputs without an input are silent, whole blocks and pieces alike.
TEST_F(AudioTest, ClientChannelsBeyondTheRowsPairPassThrough) {
  const struct {
    int numIn, numOut, blockSize;
  } cases[] = {{4, 4, 0}, {3, 3, 100}, {2, 4, 0}, {2, 5, 100}};
  gainRow(0, 0.5f);
  set(RowClient(0), 1.0f);
  for (const auto& c : cases) {
    control->setBlockSize(c.blockSize);
    const Block in = ctltest::signalBlock(c.numIn, kFrames);
    Block input = in;
    Block out(c.numOut, kFrames, -7.0f);
    control->processClient(0, input.raw(), out.raw(), c.numIn, c.numOut, kFrames, kFormatFloat32);
    for (int ch = 0; ch < c.numOut; ++ch) {
      for (int i = 0; i < kFrames; ++i) {
        const float expected = ch < 2         ? 0.5f * in.data[ch][i]
                               : ch < c.numIn ? in.data[ch][i]
                                              : 0.0f;
        ASSERT_NEAR(out.data[ch][i], expected, 1e-6)
            << c.numIn << "/" << c.numOut << " block " << c.blockSize << " ch " << ch << " @" << i;
      }
    }
  }
}

// A host may hand null channels; processing in pieces never offsets a null pointer, and the
// channels that exist are processed.
TEST_F(AudioTest, NullClientChannelsAreSkipped) {
  gainRow(0, 0.5f);
  set(RowClient(0), 1.0f);
  control->setBlockSize(64);
  const Block in = ctltest::signalBlock(2, kFrames);
  for (int missing = 0; missing < 2; ++missing) {
    Block input = in;
    Block out(2, kFrames, -7.0f);
    float* ins[2] = {input.data[0].data(), input.data[1].data()};
    float* outs[2] = {out.data[0].data(), out.data[1].data()};
    ins[missing] = nullptr;
    outs[missing] = nullptr;
    control->processClient(0, reinterpret_cast<void**>(ins), reinterpret_cast<void**>(outs), 2, 2,
                           kFrames, kFormatFloat32);
    const int present = 1 - missing;
    // fx_gain: out[k] = in[k % 2] * factor; a missing input is fed silence.
    for (int i = 0; i < kFrames; ++i)
      ASSERT_NEAR(out.data[present][i], 0.5f * in.data[present][i], 1e-6) << missing << "@" << i;
  }
}

// Listing a plug-in's programs switches its program name by name; a Client playing through the
// row meanwhile must never be inside a block while the program changes (fx_strict counts it).
TEST_F(AudioTest, ListingProgramsNeverSwitchesThemDuringABlock) {
  load(0, "fx_strict");
  set(RowClient(0), 1.0f);
  CHostedPlugin* strict = control->rowPlugin(0);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    const Block in = ctltest::signalBlock(2, 64);
    Block input = in;
    Block out(2, 64);
    while (!stop.load()) {
      control->processClient(0, input.raw(), out.raw(), 2, 2, 64, kFormatFloat32);
    }
  });
  while (ctltest::fixtureCommand(strict, fixtures::kCmdProcessCalls) == 0)
    std::this_thread::yield();
  for (int i = 0; i < 500; ++i) {
    const HostedProgramNameList* names = control->getProgramNames(0);
    ASSERT_EQ(names->count, static_cast<std::uint32_t>(fixtures::kStrictPrograms));
  }
  stop = true;
  audio.join();
  EXPECT_EQ(ctltest::fixtureCommand(strict, fixtures::kCmdProgramsDuringBlocks), 0);
}

// The rows take 32-bit samples only: a 64-bit block passes through on both paths, instead of
// leaving the host's buffers as they were.
TEST_F(AudioTest, SixtyFourBitBlocksPassThroughWithoutReachingTheRows) {
  gainRow(0, 0.5f);
  set(RowClient(0), 1.0f);
  set(RowOnControl(1), 1.0f);
  std::vector<double> inData(2 * kFrames, 0.25);
  void* in[2] = {inData.data(), inData.data() + kFrames};
  for (bool ownTrack : {false, true}) {
    SCOPED_TRACE(ownTrack);
    std::vector<double> outData(2 * kFrames, -3.0);
    void* out[2] = {outData.data(), outData.data() + kFrames};
    if (ownTrack) {
      control->processAudio(in, out, 2, 2, kFrames, kFormatFloat64, 0);
    } else {
      control->processClient(0, in, out, 2, 2, kFrames, kFormatFloat64);
    }
    EXPECT_EQ(outData, inData);
  }
  EXPECT_EQ(ctltest::fixtureCommand(control->rowPlugin(0), fixtures::kCmdProcessCalls), 0);
}

TEST_F(AudioTest, ClientLatencyIsItsRowsPlugInDelay) {
  load(6, "fx_delay");
  set(RowClient(6), 11.0f);
  EXPECT_EQ(control->getClientLatency(10), fixtures::kDelayLatency);
  EXPECT_EQ(control->getClientLatency(9), 0);
  EXPECT_EQ(control->getClientLatency(128), 0);
  EXPECT_EQ(control->getClientLatency(-5), 0);
  control->unloadRow(6);
  EXPECT_EQ(control->getClientLatency(10), 0);
  EXPECT_EQ(control->getClientParameterBase(), RowClient(0));
}

// What a linked Client's status line says comes from here: each way its row lets the track
// play dry, in the order processClient decides.
TEST_F(AudioTest, ClientRowStateTellsWhatTheRowDoesWithTheClientsBlocks) {
  EXPECT_EQ(control->getClientRowState(4), kClientRowNone);
  set(RowClient(2), 5.0f);
  EXPECT_EQ(control->getClientRowState(4), kClientRowEmpty);
  gainRow(2, 0.5f);
  EXPECT_EQ(control->getClientRowState(4), kClientRowPlays);
  EXPECT_EQ(control->getClientRowState(3), kClientRowNone);
  EXPECT_EQ(control->getClientRowState(200), kClientRowNone);
  control->setSuspended(true);
  EXPECT_EQ(control->getClientRowState(4), kClientRowSwitchedOff);
  set(RowOnControl(2), 1.0f);
  EXPECT_EQ(control->getClientRowState(4), kClientRowOnControl);
  set(Bypass(2), 1.0f);
  EXPECT_EQ(control->getClientRowState(4), kClientRowBypassed);
  control->setSuspended(false);
  set(Bypass(2), 0.0f);
  set(RowOnControl(2), 0.0f);
  EXPECT_EQ(control->getClientRowState(4), kClientRowPlays);
}

// Two rows in series reporting 2^31 - 1 made the Control report -2.
TEST_F(AudioTest, LatenciesAreBoundedAndTheirSumNeverWraps) {
  constexpr std::int32_t kHuge = 2147483647;
  const struct {
    const char* what;
    std::int32_t first, second;
    bool parallel;
    std::int32_t track, client;
  } cases[] = {
      {"two of the largest in series", kHuge, kHuge, false, 2 * CPlugin::kMaxRowLatency,
       CPlugin::kMaxRowLatency},
      {"two of the largest side by side", kHuge, kHuge, true, CPlugin::kMaxRowLatency,
       CPlugin::kMaxRowLatency},
      {"a negative one counts as none", -5, 100, false, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control = std::make_unique<CPlugin>(-1, -1);
    gainRow(0, 1.0f);
    gainRow(1, 1.0f);
    set(RowOnControl(0), 1.0f);
    set(RowOnControl(1), 1.0f);
    set(ParallelMode, c.parallel ? 1.0f : 0.0f);
    ctltest::fixtureCommand(control->rowPlugin(0), fixtures::kCmdSetLatency, c.first);
    ctltest::fixtureCommand(control->rowPlugin(1), fixtures::kCmdSetLatency, c.second);
    control->onHostTurn();
    EXPECT_EQ(control->getLatency(), c.track);
    // The same row, linked to a Client instead.
    set(RowOnControl(0), 0.0f);
    set(RowClient(0), 1.0f);
    EXPECT_EQ(control->getClientLatency(0), c.client);
  }
}

// ---- the own track

TEST_F(AudioTest, WithoutARowOnTheTrackInputIsCopiedToOutput) {
  gainRow(0, 0.5f);  // loaded, but processed in its Client
  const Block in = ctltest::signalBlock(2, kFrames);
  expectScaled(own(in), in, 1.0f, "no row on the track");
}

// Outputs without an input of their own kept what the host's buffers held, and so did every
// output of a Control wider than 32 channels or without an input.
TEST_F(AudioTest, EveryOutputIsWrittenWhateverTheLayout) {
  const struct {
    const char* what;
    bool rowOnTrack;
    int numIn, numOut;
  } cases[] = {
      {"no row, one input, two outputs", false, 1, 2},
      {"no row, two inputs, four outputs", false, 2, 4},
      {"a row on the track, two inputs, four outputs", true, 2, 4},
      {"33 outputs", false, 2, 33},
      {"33 inputs", true, 33, 2},
      {"no input", true, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    control = std::make_unique<CPlugin>(-1, -1);
    if (c.rowOnTrack) {
      gainRow(0, 1.0f);
      set(RowOnControl(0), 1.0f);
    }
    const Block in = ctltest::signalBlock(c.numIn, kFrames);
    const Block out = own(in, kFrames, c.numIn, c.numOut);
    for (int k = 0; k < c.numOut; ++k) {
      SCOPED_TRACE(k);
      if (k < c.numIn) {
        EXPECT_EQ(out.data[k], in.data[k]);
      } else {
        EXPECT_EQ(out.data[k], std::vector<float>(kFrames, 0.0f));
      }
    }
  }
}

TEST_F(AudioTest, RowsOnTheTrackMultiplyInSeriesAndAverageInParallel) {
  gainRow(1, 0.5f);
  gainRow(4, 3.0f);
  set(RowOnControl(1), 1.0f);
  set(RowOnControl(4), 1.0f);
  const Block in = ctltest::signalBlock(2, kFrames);
  expectScaled(own(in), in, 1.5f, "serial");
  set(ParallelMode, 1.0f);
  expectScaled(own(in), in, 1.75f, "parallel");
  set(Bypass(4), 0.51f);
  expectScaled(own(in), in, 0.5f, "parallel, one row bypassed");
  set(Bypass(1), 1.0f);
  expectScaled(own(in), in, 1.0f, "parallel, every row bypassed");
  set(Bypass(4), 0.5f);
  set(Bypass(1), 0.0f);
  set(ParallelMode, 0.0f);
  expectScaled(own(in), in, 1.5f, "serial, 0.5 leaves the row on");
}

TEST_F(AudioTest, RowWithoutPlugInPassesItsShareInParallel) {
  gainRow(0, 0.5f);
  set(RowOnControl(0), 1.0f);
  set(RowOnControl(5), 1.0f);  // nothing loaded
  set(ParallelMode, 1.0f);
  const Block in = ctltest::signalBlock(2, kFrames);
  expectScaled(own(in), in, 0.75f, "parallel with an empty row");
  set(ParallelMode, 0.0f);
  expectScaled(own(in), in, 0.5f, "serial with an empty row");
}

TEST_F(AudioTest, SerialRowsHearThePreviousRowsOutput) {
  load(0, "fx_delay");
  gainRow(3, 0.5f);
  set(RowOnControl(0), 1.0f);
  set(RowOnControl(3), 1.0f);
  const Block in = ctltest::signalBlock(2, 1024);
  const Block out = own(in, 1024);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1024; ++i)
      ASSERT_NEAR(
          out.data[c][i],
          i < fixtures::kDelayLatency ? 0.0f : 0.5f * in.data[c][i - fixtures::kDelayLatency], 1e-6)
          << c << "@" << i;
}

TEST_F(AudioTest, OneAndTwoChannelConfigurations) {
  gainRow(2, 0.5f);
  set(RowOnControl(2), 1.0f);
  const Block mono = ctltest::signalBlock(1, kFrames);
  for (bool parallel : {false, true}) {
    set(ParallelMode, parallel ? 1.0f : 0.0f);
    expectScaled(own(mono, kFrames, 1, 1), mono, 0.5f, "1 in, 1 out");
    const Block out = own(mono, kFrames, 1, 2);
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_NEAR(out.data[0][i], 0.5f * mono.data[0][i], 1e-6) << i;
      ASSERT_NEAR(out.data[1][i], 0.5f * mono.data[0][i], 1e-6) << i;
    }
    // More outputs than the pair: the others pass their input through.
    const Block four = ctltest::signalBlock(4, kFrames);
    const Block wide = own(four, kFrames, 4, 4);
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_NEAR(wide.data[1][i], 0.5f * four.data[1][i], 1e-6) << i;
      ASSERT_EQ(wide.data[3][i], four.data[3][i]) << i;
    }
  }
}

TEST_F(AudioTest, HostProcessingInPlaceGetsTheSameResult) {
  gainRow(1, 0.5f);
  gainRow(2, 3.0f);
  const Block in = ctltest::signalBlock(2, kFrames);
  const struct {
    const char* what;
    bool second;
    bool parallel;
    float factor;
  } cases[] = {{"one row", false, false, 0.5f},
               {"two rows in series", true, false, 1.5f},
               {"two rows in parallel", true, true, 1.75f}};
  for (const auto& c : cases) {
    set(RowOnControl(1), 1.0f);
    set(RowOnControl(2), c.second ? 1.0f : 0.0f);
    set(ParallelMode, c.parallel ? 1.0f : 0.0f);
    Block block = in;  // the outputs are the input buffers
    control->processAudio(block.raw(), block.raw(), 2, 2, kFrames, kFormatFloat32, 0);
    expectScaled(block, in, c.factor, c.what);
  }
  // One input fed to both sides of the pair, the first output being that input.
  set(RowOnControl(2), 0.0f);
  set(ParallelMode, 0.0f);
  Block mono = ctltest::signalBlock(1, kFrames);
  const Block original = mono;
  Block second(1, kFrames);
  float* outs[2] = {mono.ptrs()[0], second.ptrs()[0]};
  control->processAudio(mono.raw(), reinterpret_cast<void**>(outs), 1, 2, kFrames, kFormatFloat32,
                        0);
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_NEAR(mono.data[0][i], 0.5f * original.data[0][i], 1e-6) << i;
    ASSERT_NEAR(second.data[0][i], 0.5f * original.data[0][i], 1e-6) << i;
  }
}

TEST_F(AudioTest, BlockLongerThanTheWorkingBuffersKeepsItsResult) {
  gainRow(0, 0.5f);
  gainRow(1, 3.0f);
  set(RowOnControl(0), 1.0f);
  set(RowOnControl(1), 1.0f);
  const int frames = CPlugin::kWorkFrames + 4465;
  const Block in = ctltest::signalBlock(2, frames);
  expectScaled(own(in, frames), in, 1.5f, "serial");
  set(ParallelMode, 1.0f);
  expectScaled(own(in, frames), in, 1.75f, "parallel");
}

// ---- MIDI on both paths

class RowMidiTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    load(0, "fx_midirec");
    recorder = control->rowPlugin(0);
  }
  // Where the recorder put markers in a block's first channel.
  static std::vector<int> markers(const Block& out) {
    std::vector<int> at;
    for (int i = 0; i < static_cast<int>(out.data[0].size()); ++i)
      if (out.data[0][i] != 0.0f) at.push_back(i);
    return at;
  }
  static MidiEventRecord note(int frame) { return {0, 0x90, 60, 100, frame}; }
  CHostedPlugin* recorder = nullptr;
  const Block in = Block(2, 64, 0.0f);
};

TEST_F(RowMidiTest, ControlMidiReachesAClientProcessedRowOnce) {
  set(RowClient(0), 1.0f);
  set(RowMidiSource(0), 1.0f);
  const MidiEventRecord event = note(10);
  control->handleMidiBlock(&event, 1);
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{10});
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{});
  EXPECT_EQ(ctltest::fixtureCommand(recorder, fixtures::kCmdEventCalls), 1);
  // Two Control blocks before the row runs again: only the newest reaches it.
  const MidiEventRecord first = note(3), second = note(7);
  control->handleMidiBlock(&first, 1);
  control->handleMidiBlock(&second, 1);
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{7});
}

TEST_F(RowMidiTest, ControlMidiReachesARowOnTheTrackOnce) {
  set(RowOnControl(0), 1.0f);
  set(RowMidiSource(0), 1.0f);
  const MidiEventRecord event = note(20);
  control->handleMidiBlock(&event, 1);
  EXPECT_EQ(markers(own(in, 64)), std::vector<int>{20});
  EXPECT_EQ(markers(own(in, 64)), std::vector<int>{});
}

TEST_F(RowMidiTest, ClientMidiReachesTheRowOnWhicheverPathRunsIt) {
  set(RowClient(0), 1.0f);
  set(RowMidiSource(0), 2.0f);
  const MidiEventRecord event = note(5);
  control->queueClientMidi(0, &event, 1);
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{5});
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{});
  set(RowOnControl(0), 1.0f);
  control->queueClientMidi(0, &event, 1);
  EXPECT_EQ(markers(own(in, 64)), std::vector<int>{5}) << "kept for the Control's next block";
}

TEST_F(RowMidiTest, RowTakesOnlyTheMidiOfItsSource) {
  set(RowClient(0), 1.0f);
  const MidiEventRecord event = note(9);
  const struct {
    float source;
    bool fromControl;
  } cases[] = {{0.0f, true}, {0.0f, false}, {1.0f, false}, {2.0f, true}, {1.0f, false}};
  for (const auto& c : cases) {
    set(RowMidiSource(0), c.source);
    if (c.fromControl) {
      control->handleMidiBlock(&event, 1);
    } else {
      control->queueClientMidi(0, &event, 1);
    }
    EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{}) << c.source;
  }
  EXPECT_EQ(ctltest::fixtureCommand(recorder, fixtures::kCmdEventCalls), 0);
}

TEST_F(RowMidiTest, RowHearsOnlyItsMidiChannel) {
  set(RowClient(0), 1.0f);
  set(RowMidiSource(0), 1.0f);
  set(RowMidiChannel(0), 2.0f);
  const MidiEventRecord events[] = {{0, 0x90, 60, 100, 4}, {1, 0x90, 62, 100, 8}};
  control->handleMidiBlock(events, 2);
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{8}) << "MIDI channel 2 only";
  set(RowMidiChannel(0), 0.0f);
  control->handleMidiBlock(events, 2);
  EXPECT_EQ(markers(client(0, in, 64)), (std::vector<int>{4, 8})) << "every channel";
}

// A Client block of 2,048 frames through a row prepared for 512 runs as four pieces; all its MIDI
// went before the first piece with the whole block's deltas, so a note at frame 700 sounded at
// frame 700 - 512 * 0 of the first piece instead of frame 188 of the second.
TEST_F(RowMidiTest, EventsOfALongClientBlockReachThePieceThatHoldsTheirFrame) {
  control->setBlockSize(512);
  load(0, "fx_midirec");
  set(RowClient(0), 1.0f);
  const struct {
    const char* what;
    float source;
  } sources[] = {{"the Client's MIDI", 2.0f}, {"the Control's MIDI", 1.0f}};
  const Block silence(2, 2048, 0.0f);
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    set(RowMidiSource(0), source.source);
    // Unsorted, as a Client hands its block's MIDI over; one before the block and one past it.
    const MidiEventRecord events[] = {note(700), note(3),  note(1536), note(511),
                                      note(512), note(-4), note(5000)};
    if (source.source == 2.0f) {
      control->queueClientMidi(0, events, 7);
    } else {
      control->handleMidiBlock(events, 7);
    }
    EXPECT_EQ(markers(client(0, silence, 2048)),
              (std::vector<int>{0, 3, 511, 512, 700, 1536, 2047}));
    // One list before each piece that holds an event: the first, second and fourth.
    EXPECT_EQ(ctltest::fixtureCommand(control->rowPlugin(0), fixtures::kCmdProcessCalls), 4);
    EXPECT_EQ(ctltest::fixtureCommand(control->rowPlugin(0), fixtures::kCmdEventCalls), 3);
    EXPECT_EQ(markers(client(0, silence, 2048)), std::vector<int>{}) << "delivered once";
    load(0, "fx_midirec");
  }
}

TEST_F(RowMidiTest, SuspendAndLoadingForgetPendingMidi) {
  set(RowClient(0), 1.0f);
  set(RowMidiSource(0), 1.0f);
  const MidiEventRecord event = note(4);
  control->handleMidiBlock(&event, 1);
  control->onSuspendChanged(true);
  control->onSuspendChanged(false);
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{});
  control->handleMidiBlock(&event, 1);
  load(0, "fx_midirec");
  EXPECT_EQ(markers(client(0, in, 64)), std::vector<int>{});
}

}  // namespace
