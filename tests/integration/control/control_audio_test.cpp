// LumoControl's audio as a host and its Clients drive it: the own track through the host's
// processReplacing, Client blocks through processClient on a thread of their own, the block
// grid validators run, and a restored session sounding the same. Also run under
// RealtimeSanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "control/engine_index.h"
#include "tests/integration/control/host_support.h"
#include "tests/plugins/fixtures.h"

namespace {

using namespace control;
using namespace ctlhost;

// Default block length of the two process helpers. A test that uses another length passes it to
// the signal and to the helper alike, because the output is sized from the helper's count and not
// from the input.
constexpr int kFrames = 512;

// Loops over the sizes of `in`, so `out` must be at least as large. A failed ASSERT here leaves
// only this helper; the calling test goes on.
void expectScaled(const Audio& out, const Audio& in, float factor, const char* what) {
  for (std::size_t c = 0; c < in.data.size(); ++c)
    for (std::size_t i = 0; i < in.data[c].size(); ++i)
      ASSERT_NEAR(out.data[c][i], factor * in.data[c][i], 1e-6) << what << " ch " << c << " @" << i;
}

// Expects silence for the first kDelayLatency frames, so it fits only a delay that has not yet
// been fed: remains of an earlier block would show up there.
void expectDelayed(const Audio& out, const Audio& in, float factor, const char* what) {
  const int frames = static_cast<int>(in.data[0].size());
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i)
      ASSERT_NEAR(
          out.data[c][i],
          i < fixtures::kDelayLatency ? 0.0f : factor * in.data[c][i - fixtures::kDelayLatency],
          1e-6)
          << what << " ch " << c << " @" << i;
}

// The output starts at -5, so a frame the Control never writes fails the comparison instead of
// passing as silence. Working on a copy keeps the caller's signal intact as the reference.
Audio processOwn(Control& c, const Audio& in, int frames = kFrames) {
  Audio input = in;
  Audio out(2, frames, -5.0f);
  c.host->process(input.ptrs(), out.ptrs(), frames);
  return out;
}

// Client number `client`'s block through the Control, on a thread of its own as a Client's
// track would run it.
Audio processClient(Control& c, int client, const Audio& in, int frames = kFrames) {
  Audio input = in;
  Audio out(2, frames, -5.0f);
  // Joined at once, so the captured references stay valid and a Client block never overlaps one of
  // the own track in these tests.
  std::thread track([&] {
    c.object->processClient(client, input.raw(), out.raw(), 2, 2, frames, kFormatFloat32);
  });
  track.join();
  return out;
}

// Rows: 0 fx_gain (factor 2 * g0), 1 fx_gain (factor 2 * g1), 2 fx_delay; on the track as given.
Bytes rowsSetUp(float g0, float g1, bool zeroOnTrack, bool oneOnTrack, bool parallel) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 0, "fx_gain");
  hostFixture(s, 1, "fx_gain");
  hostFixture(s, 2, "fx_delay");
  s.rowOnControl[0] = zeroOnTrack;
  s.rowOnControl[1] = oneOnTrack;
  s.parallelMode = parallel;
  // The states go by row; the list ends after row 1, so the delay in row 2 gets none.
  return chunkOf(s, {floats({g0}), floats({g1})});
}

TEST(ControlTrack, RowsOnTheTrackInSeriesMultiplyAndInParallelAverage) {
  Control c = loadControl();
  ASSERT_NE(c.object, nullptr);
  const Audio in = signal(2, kFrames);
  expectScaled(processOwn(c, in), in, 1.0f, "no row on the track");

  // Gains 0.25 and 1.5 become factors 0.5 and 3, chosen so that the product (1.5) and the average
  // (1.75) cannot be mistaken for each other.
  ASSERT_EQ(c.restore(rowsSetUp(0.25f, 1.5f, true, true, false)), 1);
  expectScaled(processOwn(c, in), in, 1.5f, "serial: 0.5 x 3");
  c.set(ParallelMode, 1.0f);
  expectScaled(processOwn(c, in), in, 1.75f, "parallel: (0.5 + 3) / 2");
  c.host->setParameter(Bypass(1), 0.5f);
  expectScaled(processOwn(c, in), in, 1.75f, "0.5 leaves the row on");
  // Bypass takes hold only above 0.5. The average then covers the remaining row alone: 0.5, not
  // the 0.75 that counting the bypassed row as unity would give.
  c.host->setParameter(Bypass(1), 0.51f);
  expectScaled(processOwn(c, in), in, 0.5f, "0.51 bypasses it");
}

TEST(ControlTrack, DelayOnTheTrackFeedsTheNextRow) {
  Control c = loadControl();
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 0, "fx_delay");
  hostFixture(s, 1, "fx_gain");
  s.rowOnControl[0] = 1;
  s.rowOnControl[1] = 1;
  ASSERT_EQ(c.restore(chunkOf(s, {{}, floats({0.25f})})), 1);
  const Audio in = signal(2, 2048);
  expectDelayed(processOwn(c, in, 2048), in, 0.5f, "delay, then gain");
}

// The host's user-interface call that gives the Control its turn to tell the host of changes.
void hostTurn(Control& c) {
  c.host->dispatch(vst::effEditIdle);
}

// Rows 0 and 2 delay by kDelayLatency, row 1 (fx_gain at unity) does not; all on the track.
Bytes latencySetUp(bool parallel) {
  ControlSnapshot s = ControlSnapshot::initial();
  hostFixture(s, 0, "fx_delay");
  hostFixture(s, 1, "fx_gain");
  hostFixture(s, 2, "fx_delay");
  for (int r = 0; r < 3; ++r) s.rowOnControl[r] = 1;
  s.parallelMode = parallel;
  return chunkOf(s, {{}, floats({0.5f})});
}

TEST(ControlTrack, TrackReportsItsRowsLatencySerialTheSumParallelTheLargest) {
  struct Case {
    const char* what;
    bool parallel;
    int latency;
  };
  // With row latencies L, 0 and L, serial adds up to 2L and parallel takes the largest, L.
  const Case cases[] = {{"serial", false, 2 * fixtures::kDelayLatency},
                        {"parallel", true, fixtures::kDelayLatency}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Control c = loadControl();
    ASSERT_EQ(c.restore(latencySetUp(k.parallel)), 1);
    // Read after the restore, so the one notification expected below has to come from the host's
    // turn itself.
    const int told = c.host->record().ioChanged.load();
    hostTurn(c);
    EXPECT_EQ(c.host->effect()->initialDelay, k.latency);
    EXPECT_EQ(c.host->record().ioChanged.load(), told + 1);
    hostTurn(c);
    EXPECT_EQ(c.host->record().ioChanged.load(), told + 1) << "told once";
    // A bypassed row no longer counts.
    c.host->setParameter(Bypass(k.parallel ? 1 : 2), 1.0f);
    // Serial loses one of its two delays and drops from 2L to L. Parallel loses the row without
    // latency, so its largest stays L. Both cases therefore end at the same value.
    hostTurn(c);
    EXPECT_EQ(c.host->effect()->initialDelay, fixtures::kDelayLatency);
  }
}

// Parallel rows of different latency were mixed as they came: an impulse came out twice.
TEST(ControlTrack, ParallelRowsAreLinedUpBeforeTheyAreMixed) {
  Control c = loadControl();
  ASSERT_EQ(c.restore(latencySetUp(true)), 1);
  hostTurn(c);
  Audio in(2, 2048);
  in.data[0][10] = 1.0f;
  // The opposite sign on the right makes swapped or merged channels visible.
  in.data[1][10] = -1.0f;
  Audio out = processOwn(c, in, 2048);
  for (int i = 0; i < 2048; ++i) {
    // Three unity rows, lined up, average to (1 + 1 + 1) / 3 = 1 at one frame. Without the
    // alignment, row 1 would put 1/3 at frame 10 and the two delays 2/3 at kDelayLatency later.
    const float expected = i == 10 + fixtures::kDelayLatency ? 1.0f : 0.0f;
    ASSERT_NEAR(out.data[0][i], expected, 1e-6) << "@" << i;
    ASSERT_NEAR(out.data[1][i], -expected, 1e-6) << "@" << i;
  }
}

TEST(ControlTrack, TailIsTheLargestOfTheRowsPlugIns) {
  Control c = loadControl();
  EXPECT_EQ(c.host->dispatch(vst::effGetTailSize), 0);
  // No row is on the track here, yet the delay's tail counts. The gain rows add nothing, which is
  // why unloading row 2 brings the tail back to 0.
  ASSERT_EQ(c.restore(rowsSetUp(0.5f, 0.5f, false, false, false)), 1);
  EXPECT_EQ(c.host->dispatch(vst::effGetTailSize), fixtures::kDelayTail);
  c.object->unloadRow(2);
  EXPECT_EQ(c.host->dispatch(vst::effGetTailSize), 0);
}

TEST(ControlClients, ClientBlocksRunThroughTheirRows) {
  Control c = loadControl();
  ASSERT_EQ(c.restore(rowsSetUp(0.25f, 0.5f, false, false, false)), 1);
  // The link parameter holds the Client's number plus one: 5 links row 0 to Client 4, and 7 links
  // row 2 to Client 6. Client 5 below thus has no row and hears its input unchanged.
  c.set(RowClient(0), 5.0f);
  c.set(RowClient(2), 7.0f);
  const Audio in = signal(2, 2048);
  expectScaled(processClient(c, 4, in, 2048), in, 0.5f, "gain row");
  expectDelayed(processClient(c, 6, in, 2048), in, 1.0f, "delay row");
  c.host->setParameter(Bypass(0), 0.51f);
  expectScaled(processClient(c, 4, in, 2048), in, 1.0f, "bypassed row");
  expectScaled(processClient(c, 5, in, 2048), in, 1.0f, "number no row links");
}

TEST(ControlClients, BlockLongerThanTheHostsBlockSizeIsProcessedInPieces) {
  hostkit::HostSettings settings;
  // Has to be set before the Control is loaded, since the settings are handed over at loading.
  settings.blockSize = 256;
  Control c = loadControl(settings);
  ASSERT_EQ(c.restore(rowsSetUp(0.5f, 0.5f, false, false, false)), 1);
  c.set(RowClient(2), 1.0f);
  vst::AEffect* delay = fixtureInstance("fx_delay");
  ASSERT_NE(delay, nullptr);
  // The call counter is compared as a difference, so calls made before this block do not matter;
  // the largest block is compared as it stands.
  const int before = static_cast<int>(command(delay, fixtures::kCmdProcessCalls));
  const Audio in = signal(2, 600);
  const Audio out = processClient(c, 0, in, 600);
  EXPECT_EQ(command(delay, fixtures::kCmdProcessCalls) - before, 3) << "256, 256 and 88";
  EXPECT_EQ(command(delay, fixtures::kCmdLargestBlock), 256);
  // The delay must carry its contents from one piece to the next, or the output would break at
  // frames 256 and 512.
  expectDelayed(out, in, 1.0f, "pieces in order");
}

// Sample rates by block sizes, as plug-in validators run them: every path stays finite.
TEST(ControlGrid, EveryRateAndBlockSizeGivesFiniteOutput) {
  const float rates[] = {44100.0f, 48000.0f, 96000.0f};
  const int sizes[] = {1, 32, 64, 511, 512, 1024, 4096, 65536, 65537};
  for (float rate : rates) {
    for (int frames : sizes) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << frames << " frames");
      hostkit::HostSettings settings;
      settings.sampleRate = rate;
      // The host announces exactly the length it then sends, down to a single frame.
      settings.blockSize = frames;
      Control c = loadControl(settings);
      ASSERT_NE(c.object, nullptr);
      ASSERT_EQ(c.restore(rowsSetUp(0.4f, 0.7f, true, true, false)), 1);
      c.set(RowClient(2), 3.0f);
      const Audio in = signal(2, frames);
      for (int block = 0; block < 3; ++block) {
        // Serial, parallel, serial: the mode changes in both directions between blocks while the
        // rows keep their state.
        c.set(ParallelMode, block == 1 ? 1.0f : 0.0f);
        for (const Audio& out : {processOwn(c, in, frames), processClient(c, 2, in, frames)}) {
          for (const auto& channel : out.data)
            for (float v : channel) ASSERT_TRUE(std::isfinite(v));
        }
      }
    }
  }
}

TEST(ControlSession, RestoredSessionSoundsTheSameSampleForSample) {
  const int blocks = 6;
  const int frames = 300;
  std::vector<Audio> inputs;
  for (int b = 0; b < blocks; ++b) inputs.push_back(signal(2, frames, b * frames));

  // Both Controls must get the same blocks in the same order, because the delay in row 0 carries
  // sound from one block into the next.
  auto render = [&](Control& c, std::vector<Audio>* own, std::vector<Audio>* client) {
    for (const Audio& in : inputs) {
      own->push_back(processOwn(c, in, frames));
      client->push_back(processClient(c, 10, in, frames));
    }
  };
  std::vector<Audio> ownA, clientA, ownB, clientB;
  Bytes saved;
  {
    // This scope ends before the second Control is loaded, so nothing but the saved chunk links
    // the two.
    Control a = loadControl();
    ControlSnapshot s = ControlSnapshot::initial();
    hostFixture(s, 0, "fx_delay");
    hostFixture(s, 1, "fx_chunks");
    hostFixture(s, 4, "fx_params12");
    s.rowOnControl[0] = 1;
    s.rowOnControl[1] = 1;
    ASSERT_EQ(a.restore(chunkOf(s, {})), 1);
    a.set(SlotTarget(SlotOf(1, 0)), 1.0f);
    a.host->setParameter(SlotParam(SlotOf(1, 0)), 0.3f);  // fx_chunks: gain 0.6
    a.set(SlotTarget(SlotOf(4, 0)), 1.0f);
    a.host->setParameter(SlotParam(SlotOf(4, 0)), 0.9f);  // fx_params12: gain 1.8
    a.set(RowClient(4), 11.0f);
    // Saved before any audio runs, so both renders start from the same point, with no sound yet in
    // the delay.
    saved = a.chunk();
    render(a, &ownA, &clientA);
  }
  Control b = loadControl();
  ASSERT_EQ(b.restore(saved), 1);
  render(b, &ownB, &clientB);
  for (int i = 0; i < blocks; ++i) {
    // Exact equality, without the tolerance used elsewhere: the restored Control has to repeat the
    // very same arithmetic.
    EXPECT_EQ(ownA[i].data, ownB[i].data) << "own track, block " << i;
    EXPECT_EQ(clientA[i].data, clientB[i].data) << "Client row, block " << i;
  }
  // Equal renders would also come out if the slot had moved the gain in neither Control; the
  // absolute factor, 2 x 0.9 = 1.8, rules that out.
  expectScaled(clientB[0], inputs[0], 1.8f, "the Client row kept its state");
}

}  // namespace
