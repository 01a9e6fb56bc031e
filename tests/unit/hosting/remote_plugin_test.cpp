// A row's plug-in in a process of its own: the same sound and state as in process, containment
// of plug-ins that crash, hang or exit, and the deadline under load. Runs under the sanitizers
// (the row host is built with them too) and RealtimeSanitizer (Process and ProcessEvents).
#include "hosting/remote_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosting/hosted_plugin.h"
#include "hosting/library_bitness.h"
#include "tests/plugins/fixtures.h"
#include "tests/unit/hosting/hosting_test_support.h"
#include "tests/unit/hosting/test_owner.h"

using hostingtest::libraryPath;

namespace {

float signal(int channel, int i) {
  return channel % 2 == 0 ? std::sin(0.013f * static_cast<float>(i)) * 0.7f
                          : -0.4f + 0.0002f * static_cast<float>(i % 4000);
}

// CTestOwner's records, and the rows whose process stopped.
class COwnerWithStops final : public CHostedOwner {
 public:
  double hostedSampleRate() override { return inner.hostedSampleRate(); }
  void hostedParameterChanged(int row, int index, float value) override {
    inner.hostedParameterChanged(row, index, value);
  }
  void editorStateChanged(int row, int open) override { inner.editorStateChanged(row, open); }
  void hostedProcessStopped(int row) override { stoppedRows.push_back(row); }
  CTestOwner inner;
  std::vector<int> stoppedRows;
};

// Plays `blocks` blocks of `frames` frames through plugin; the outputs of every block, one
// after another. Each channel's input continues the signal; outputs start as a marker value so
// that an output left alone shows.
std::vector<std::vector<float>> play(CHostedPlugin& plugin, int inputs, int outputs, int frames,
                                     int blocks, bool inPlace = false) {
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inputs),
                                     std::vector<float>(static_cast<std::size_t>(frames)));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs),
                                      std::vector<float>(static_cast<std::size_t>(frames)));
  std::vector<std::vector<float>> played(static_cast<std::size_t>(outputs));
  std::vector<float*> inPointers(static_cast<std::size_t>(inputs));
  std::vector<float*> outPointers(static_cast<std::size_t>(outputs));
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < inputs; ++c) {
      for (int i = 0; i < frames; ++i) in[c][i] = signal(c, b * frames + i);
      inPointers[c] = in[c].data();
    }
    for (int c = 0; c < outputs; ++c) {
      std::fill(out[c].begin(), out[c].end(), 3.0f);
      outPointers[c] = inPlace && c < inputs ? in[c].data() : out[c].data();
    }
    plugin.Process(inPointers.data(), outPointers.data(), inputs, outputs, frames);
    for (int c = 0; c < outputs; ++c) {
      const float* result = outPointers[c];
      played[c].insert(played[c].end(), result, result + frames);
    }
  }
  return played;
}

std::unique_ptr<CRemoteHostedPlugin> remote(const char* library, CHostedOwner* owner = nullptr,
                                            std::int32_t blockSize = 0) {
  auto plugin = std::make_unique<CRemoteHostedPlugin>(2, owner);
  if (blockSize) plugin->SetBlockSize(blockSize);
  EXPECT_EQ(plugin->Load(libraryPath(library).c_str(), false), kHostedOk)
      << library << ": " << plugin->GetLibraryError();
  return plugin;
}

// ---- the same sound in and out of process

struct SoundCase {
  const char* library;
  int inputs;
  int outputs;
  int frames;
  bool inPlace;
};

class SameSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SameSound, SampleForSampleAsInProcess) {
  const SoundCase& c = GetParam();
  // Objects of a mebibyte each: on the heap, as the Control keeps them.
  auto localPlugin = std::make_unique<CHostedPlugin>(2, nullptr);
  CHostedPlugin& local = *localPlugin;
  local.SetBlockSize(c.frames);
  ASSERT_EQ(local.Load(libraryPath(c.library).c_str(), false), kHostedOk);
  auto apart = remote(c.library, nullptr, c.frames);
  ASSERT_TRUE(apart->IsLoaded());
  EXPECT_EQ(apart->GetProcessingInputs(), local.GetProcessingInputs());
  EXPECT_EQ(apart->GetProcessingOutputs(), local.GetProcessingOutputs());
  const auto expected = play(local, c.inputs, c.outputs, c.frames, 6, c.inPlace);
  const auto got = play(*apart, c.inputs, c.outputs, c.frames, 6, c.inPlace);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t ch = 0; ch < got.size(); ++ch) {
    ASSERT_EQ(got[ch].size(), expected[ch].size());
    EXPECT_EQ(std::memcmp(got[ch].data(), expected[ch].data(), got[ch].size() * sizeof(float)), 0)
        << "channel " << ch;
  }
  EXPECT_EQ(apart->GetStop(), RowStop::kNone);
}

// clang-format off
const SoundCase kSoundCases[] = {
    {"fx_filter", 2, 2, 64, false},
    {"fx_filter", 2, 2, 256, true},        // the host's buffers processed in place
    {"fx_filter", 2, 2, 5000, false},      // longer than one exchange: in pieces
    {"fx_gain_1in_1out", 2, 2, 32, false}, // two channels mixed for a mono effect, copied back
    {"fx_gain", 1, 2, 100, false},         // one channel feeds both inputs
    {"fx_delay", 2, 2, 128, false},
    {"fx_multiout", 2, 2, 77, false},      // outputs from later pins, the rest into the dummies
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, SameSound, ::testing::ValuesIn(kSoundCases),
                         [](const ::testing::TestParamInfo<SoundCase>& p) {
                           return std::string(p.param.library) + "_" +
                                  std::to_string(p.param.inputs) + "x" +
                                  std::to_string(p.param.outputs) + "_" +
                                  std::to_string(p.param.frames) +
                                  (p.param.inPlace ? "_InPlace" : "");
                         });

TEST(RemotePlugin, MidiReachesThePluginWithItsBlock) {
  auto apart = remote("fx_midirec");
  ASSERT_TRUE(apart->ReceivesMidi());
  MidiEventRecord note{3, 0x90, 60, 100, 10};
  apart->ProcessEvents(&note, 1);
  // fx_midirec renders the markers of the events it got in the next block.
  std::vector<float> a(64, 0.0f), b(64, 0.0f), outA(64, 1.0f), outB(64, 1.0f);
  float* in[2] = {a.data(), b.data()};
  float* out[2] = {outA.data(), outB.data()};
  apart->Process(in, out, 2, 2, 64);
  EXPECT_EQ(outA[10], fixtures::midiMarker(0x93, 60, 100));
  EXPECT_EQ(outA[9], 0.0f);
  apart->Process(in, out, 2, 2, 64);
  EXPECT_EQ(outA[10], 0.0f) << "the events go with one block only";
}

TEST(RemotePlugin, LatencyIsReportedAsTheRowHostSeesIt) {
  auto apart = remote("fx_delay");
  EXPECT_EQ(apart->GetInitialDelay(), fixtures::kDelayLatency);
  EXPECT_EQ(apart->GetTailSize(), fixtures::kDelayTail);
}

// ---- the host of each block, and the gestures of the plug-in's editor

// A host whose every answer tells it apart: its tempo, process level and automation state.
class CTempoHost final : public CHostedTransport {
 public:
  CTempoHost(double tempo, vst::intptr level, vst::intptr automation)
      : mLevel(level), mAutomation(automation) {
    mTime.sampleRate = 48000.0;
    mTime.samplePos = 96000.0;
    mTime.ppqPos = 4.0;
    mTime.tempo = tempo;
    mTime.flags = vst::kVstTransportPlaying | vst::kVstPpqPosValid | vst::kVstTempoValid;
  }
  vst::intptr askHost(vst::int32 opcode, vst::intptr) override {
    switch (opcode) {
      case vst::audioMasterGetTime: return reinterpret_cast<vst::intptr>(&mTime);
      case vst::audioMasterGetCurrentProcessLevel: return mLevel;
      case vst::audioMasterGetAutomationState: return mAutomation;
      default: return 0;
    }
  }

 private:
  vst::VstTimeInfo mTime{};
  vst::intptr mLevel;
  vst::intptr mAutomation;
};

// Gestures and automation in the one order the owner hears them (from the row's reader thread,
// and moves from the audio thread too: fixed records).
class CJournalOwner final : public CHostedOwner {
 public:
  struct Note {
    char kind;  // 'b' begin, 'm' move, 'e' end
    int row;
    int index;
    float value;
    bool operator==(const Note& o) const {
      return kind == o.kind && row == o.row && index == o.index && value == o.value;
    }
  };
  double hostedSampleRate() override { return 48000.0; }
  void hostedParameterChanged(int row, int index, float value) override {
    add({'m', row, index, value});
  }
  void hostedParameterGesture(int row, int index, bool begin) override {
    add({begin ? 'b' : 'e', row, index, 0.0f});
  }
  void editorStateChanged(int, int) override {}
  CHostedTransport* hostedOwnHost() override { return &ownHost; }
  std::vector<Note> Journal() const {
    const int n = std::min(mCount.load(std::memory_order_acquire), kMaxNotes);
    return std::vector<Note>(mNotes, mNotes + n);
  }
  CTempoHost ownHost{133.0, vst::kVstProcessLevelUser, vst::kVstAutomationWrite};

 private:
  static constexpr int kMaxNotes = 64;
  void add(const Note& note) LUMO_REALTIME {
    const int n = mCount.load(std::memory_order_relaxed);
    if (n < kMaxNotes) mNotes[n] = note;
    mCount.store(n + 1, std::memory_order_release);
  }
  Note mNotes[kMaxNotes] = {};
  std::atomic<int> mCount{0};
};

struct QueryAnswers {
  int blockAnswered = -1, blockLevel = -1, blockAutomation = -1;
  double samplePos = 0, ppqPos = 0, tempo = 0;
  int gestureAnswered = -1, gestureLevel = -1, gestureAutomation = -1;
  double gestureTempo = 0;
};

QueryAnswers answersOf(CHostedPlugin& plugin) {
  char text[fixtures::kHostQueryDisplaySize] = {};
  plugin.GetParamDisplay(0, text, sizeof(text));
  QueryAnswers a;
  EXPECT_EQ(std::sscanf(text, "%d %lf %lf %lf %d %d %d %lf %d %d", &a.blockAnswered, &a.samplePos,
                        &a.ppqPos, &a.tempo, &a.blockLevel, &a.blockAutomation, &a.gestureAnswered,
                        &a.gestureTempo, &a.gestureLevel, &a.gestureAutomation),
            10)
      << text;
  return a;
}

void playOne(CHostedPlugin& plugin, CHostedTransport* host, int frames) {
  std::vector<float> a(static_cast<std::size_t>(frames)), b(a), outA(a), outB(a);
  float* in[2] = {a.data(), b.data()};
  float* out[2] = {outA.data(), outB.data()};
  plugin.SetProcessingHost(host);
  plugin.Process(in, out, 2, 2, frames);
  plugin.SetProcessingHost(nullptr);
}

// The plug-in asks about its block during the block; the answers are those the host of that very
// block gave, asked by the Control before it woke the row host. A block longer than one exchange
// goes in pieces, each told where it starts.
TEST(RemotePlugin, TheBlocksOwnHostAnswersThePlugInDuringTheBlock) {
  CJournalOwner owner;
  auto apart = remote("fx_hostquery", &owner);
  CTempoHost clientHost(97.0, vst::kVstProcessLevelRealtime, vst::kVstAutomationRead);
  struct Case {
    const char* what;
    CHostedTransport* host;  // the block's, null: the owner's own
    int frames;
    double tempo, samplePos, ppqPos;
    int level, automation;
  };
  const double secondPiece = static_cast<double>(rowchannel::kMaxFrames);
  const Case cases[] = {
      {"a Client's block", &clientHost, 256, 97.0, 96000.0, 4.0, vst::kVstProcessLevelRealtime,
       vst::kVstAutomationRead},
      {"the Control's own track", nullptr, 256, 133.0, 96000.0, 4.0, vst::kVstProcessLevelUser,
       vst::kVstAutomationWrite},
      {"the last piece of a long block", &clientHost, 5000, 97.0, 96000.0 + secondPiece,
       4.0 + secondPiece / 48000.0 * 97.0 / 60.0, vst::kVstProcessLevelRealtime,
       vst::kVstAutomationRead},
  };
  for (const Case& k : cases) {
    playOne(*apart, k.host, k.frames);
    const QueryAnswers a = answersOf(*apart);
    EXPECT_EQ(a.blockAnswered, 1) << k.what;
    EXPECT_EQ(a.tempo, k.tempo) << k.what;
    EXPECT_EQ(a.samplePos, k.samplePos) << k.what;
    EXPECT_NEAR(a.ppqPos, k.ppqPos, 1e-9) << k.what;
    EXPECT_EQ(a.blockLevel, k.level) << k.what;
    EXPECT_EQ(a.blockAutomation, k.automation) << k.what;
  }
}

// The editor's gesture reaches the owner as begin, move and end of the parameter, in that order.
// Outside a block the row host has no host to ask without waiting on the Control: it answers 0.
TEST(RemotePlugin, TheEditorsGestureReachesTheOwnerInOrderAndOutsideABlockNothingIsAnswered) {
  CJournalOwner owner;
  auto apart = remote("fx_hostquery", &owner);
  playOne(*apart, nullptr, 64);
  char label[CHostedPlugin::kParamTextSize] = {};
  apart->GetParamLabel(0, label, sizeof(label));  // the fixture's gesture to 0.5
  const std::vector<CJournalOwner::Note> expected = {
      {'b', 2, 0, 0.0f}, {'m', 2, 0, 0.5f}, {'e', 2, 0, 0.0f}};
  EXPECT_EQ(owner.Journal(), expected);
  const QueryAnswers a = answersOf(*apart);
  EXPECT_EQ(a.gestureAnswered, 0);
  EXPECT_EQ(a.gestureLevel, 0);
  EXPECT_EQ(a.gestureAutomation, 0);
  EXPECT_EQ(a.blockAnswered, 1) << "the block before it was answered";
}

// ---- parameters, programs, names and state through the message channel

TEST(RemotePlugin, ParametersProgramsAndNamesAsInProcess) {
  CTestOwner owner;
  auto apart = remote("fx_programs", &owner);
  auto localPlugin = std::make_unique<CHostedPlugin>(2, &owner);
  CHostedPlugin& local = *localPlugin;
  ASSERT_EQ(local.Load(libraryPath("fx_programs").c_str(), false), kHostedOk);
  EXPECT_EQ(apart->GetNumPrograms(), local.GetNumPrograms());
  EXPECT_EQ(apart->GetNumParams(), local.GetNumParams());
  auto remoteNames = std::make_unique<HostedProgramNameList>();
  auto localNames = std::make_unique<HostedProgramNameList>();
  apart->GetProgramNames(remoteNames.get());
  local.GetProgramNames(localNames.get());
  ASSERT_EQ(remoteNames->count, localNames->count);
  EXPECT_EQ(std::memcmp(remoteNames->name, localNames->name, sizeof(localNames->name)), 0);

  auto params = remote("fx_params12");
  auto paramNames = std::make_unique<HostedParamNameList>();
  params->GetParamNames(paramNames.get());
  EXPECT_EQ(paramNames->count, 12u);
  params->SetParameter(3, 0.25f);
  params->SetParameter(99, 0.5f);  // out of range: ignored
  EXPECT_EQ(params->GetParameter(3), 0.25f);
  EXPECT_EQ(params->GetParameter(99), 0.0f);
  char display[CHostedPlugin::kParamTextSize] = {};
  char localDisplay[CHostedPlugin::kParamTextSize] = {};
  auto localParamsPlugin = std::make_unique<CHostedPlugin>(2, nullptr);
  CHostedPlugin& localParams = *localParamsPlugin;
  ASSERT_EQ(localParams.Load(libraryPath("fx_params12").c_str(), false), kHostedOk);
  localParams.SetParameter(3, 0.25f);
  params->GetParamDisplay(3, display, sizeof(display));
  localParams.GetParamDisplay(3, localDisplay, sizeof(localDisplay));
  EXPECT_STREQ(display, localDisplay);
}

TEST(RemotePlugin, ChunkGoesOutAndBackAndItsAutomationReachesTheOwner) {
  COwnerWithStops owner;
  auto apart = remote("fx_chunks", &owner);
  ASSERT_TRUE(apart->HasChunks());
  void* data = nullptr;
  const std::int32_t size = apart->GetChunk(&data, false);
  ASSERT_EQ(size, fixtures::kChunkSize);
  std::vector<std::uint8_t> chunk(static_cast<const std::uint8_t*>(data),
                                  static_cast<const std::uint8_t*>(data) + size);
  auto second = remote("fx_chunks", &owner);
  const int before = owner.inner.automations.load();
  EXPECT_EQ(second->SetChunk(chunk.data(), size, false), 1);
  // fx_chunks automates every parameter while effSetChunk runs, outside processing: those
  // reach the owner through the reader thread.
  for (int i = 0; i < 500 && owner.inner.automations.load() == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GT(owner.inner.automations.load(), before);
  EXPECT_EQ(owner.inner.automation[before].row, 2);
  void* again = nullptr;
  ASSERT_EQ(second->GetChunk(&again, false), size);
  EXPECT_EQ(std::memcmp(again, chunk.data(), chunk.size()), 0);
}

TEST(RemotePlugin, ParameterSnapshotOfAPluginWithoutChunks) {
  auto apart = remote("fx_params12");
  std::vector<float> values(12);
  for (int i = 0; i < 12; ++i) values[i] = 0.05f * static_cast<float>(i);
  EXPECT_EQ(apart->SetChunk(values.data(), 48, false), 1);
  EXPECT_EQ(apart->SetChunk(values.data(), 44, false), 0);
  void* data = nullptr;
  ASSERT_EQ(apart->GetChunk(&data, false), 48);
  EXPECT_EQ(std::memcmp(data, values.data(), 48), 0);
}

// ---- load errors come back with their codes, and the row stays empty

TEST(RemotePlugin, LoadErrorsKeepTheirCodes) {
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {libraryPath("fx_noentry"), kHostedNoEntryPoint},
      {libraryPath("fx_noreplacing"), kHostedNoReplacing},
      {libraryPath("fx_nooutputs"), kHostedBadChannels},
      {libraryPath("no_such_library"), kHostedLibraryFailed},
  };
  auto apartPlugin = std::make_unique<CRemoteHostedPlugin>(0, nullptr);
  CRemoteHostedPlugin& apart = *apartPlugin;
  for (const Case& c : cases) {
    EXPECT_EQ(apart.Load(c.path.c_str(), false), c.code) << c.path;
    EXPECT_FALSE(apart.IsLoaded());
    EXPECT_EQ(apart.GetStop(), RowStop::kNone) << "a refusal is not a crash";
  }
  EXPECT_FALSE(apart.GetLibraryError().empty()) << "the system's reason for the missing file";
}

// ---- containment

struct FailCase {
  const char* library;
  RowStop stop;
  const char* text;
};

class Containment : public ::testing::TestWithParam<FailCase> {};

TEST_P(Containment, RowPassesItsAudioFromTheFailingBlockOn) {
  const FailCase& c = GetParam();
  COwnerWithStops owner;
  auto apart = remote(c.library, &owner);
  apart->SetName(c.library);
  apart->SetBlockDeadline(200000);
  void* data = nullptr;
  const std::int32_t stateSize = apart->GetChunk(&data, false);  // one parameter: 4 bytes
  ASSERT_EQ(stateSize, 4);

  constexpr int kFrames = 64;
  const auto played = play(*apart, 2, 2, kFrames, fixtures::kFailBlock + 3);
  // Every block is the input: the plug-in's own copy before its failure, the pass-through
  // from the failing block on. No block holds the outputs' old contents.
  for (int ch = 0; ch < 2; ++ch) {
    for (std::size_t i = 0; i < played[ch].size(); ++i) {
      ASSERT_EQ(played[ch][i], signal(ch, static_cast<int>(i)))
          << "channel " << ch << " frame " << i;
    }
  }
  // The owner hears of it from the rows' idle calls once the process is gone.
  for (int i = 0; i < 500 && owner.stoppedRows.empty(); ++i) {
    CRemoteHostedPlugin::IdleRemoteRows();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CRemoteHostedPlugin::IdleRemoteRows();
  ASSERT_EQ(owner.stoppedRows.size(), 1u) << "told once";
  EXPECT_EQ(owner.stoppedRows[0], 2);
  EXPECT_TRUE(apart->IsStopSettled());
  EXPECT_EQ(apart->GetStop(), c.stop);
  EXPECT_EQ(apart->GetStopText(), std::string(c.library) + " " + c.text);
  EXPECT_TRUE(apart->IsLoaded()) << "the row keeps its plug-in";
  EXPECT_EQ(apart->GetPath(), libraryPath(c.library));
  void* kept = nullptr;
  EXPECT_EQ(apart->GetChunk(&kept, false), stateSize) << "and its last state";

  // Loading again starts a new process that plays.
  ASSERT_EQ(apart->Load(libraryPath(c.library).c_str(), false), kHostedOk);
  EXPECT_EQ(apart->GetStop(), RowStop::kNone);
  const auto again = play(*apart, 2, 2, kFrames, 2);
  EXPECT_EQ(again[0][5], signal(0, 5));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Containment,
    ::testing::Values(FailCase{"fx_crash", RowStop::kCrashed, "crashed."},
                      FailCase{"fx_exit", RowStop::kCrashed, "crashed."},
                      FailCase{"fx_hang", RowStop::kNotAnswering, "stopped answering."}),
    [](const ::testing::TestParamInfo<FailCase>& p) { return std::string(p.param.library); });

TEST(RemotePlugin, RequestsToAStoppedRowAnswerAtOnceWithWhatItKept) {
  auto apart = remote("fx_hang");
  apart->SetBlockDeadline(100000);
  play(*apart, 2, 2, 32, fixtures::kFailBlock);
  ASSERT_EQ(apart->GetStop(), RowStop::kNotAnswering);
  EXPECT_EQ(apart->GetParameter(0), 0.0f);
  EXPECT_EQ(apart->GetNumParams(), 1);
  EXPECT_EQ(apart->OpenEditor(false), kHostedNotLoaded);
  apart->SetParameter(0, 0.3f);  // dropped, never waited on
  apart->Unload();
  EXPECT_FALSE(apart->IsLoaded());
}

// ---- libraries of either word size

TEST(LibraryBitness, ReadsTheWordSizeFromTheHeader) {
  const std::string text = hostingtest::tempFile("bitness_text.dll");
  const std::string cut = hostingtest::tempFile("bitness_cut.dll");
  {
    std::FILE* f = std::fopen(text.c_str(), "wb");
    std::fputs("not a library, only some text long enough to fill a header of sixty-four bytes", f);
    std::fclose(f);
    f = std::fopen(cut.c_str(), "wb");
    std::fputs("MZ", f);  // a DOS header cut short
    std::fclose(f);
  }
  const struct {
    std::string path;
    int bits;
  } cases[] = {
      {libraryPath("fx_gain"), hosting::ownBitness()},
      {text, 0},
      {cut, 0},
      {libraryPath("no_such_library"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hosting::libraryBitness(c.path.c_str()), c.bits) << c.path;
}

#ifdef LUMO_TEST_BRIDGE
TEST(RemotePlugin, ThirtyTwoBitPluginPlaysThroughTheThirtyTwoBitRowHost) {
  const std::string path = libraryPath("fx_gain32");
  ASSERT_EQ(hosting::libraryBitness(path.c_str()), 32);
  ASSERT_TRUE(CRemoteHostedPlugin::HasRowHost(32));
  auto local = std::make_unique<CHostedPlugin>(0, nullptr);
  EXPECT_EQ(local->Load(path.c_str(), false), kHostedLibraryFailed) << "not in this process";
  auto apart = remote("fx_gain32");
  ASSERT_TRUE(apart->IsLoaded());
  auto reference = std::make_unique<CHostedPlugin>(0, nullptr);
  ASSERT_EQ(reference->Load(libraryPath("fx_gain").c_str(), false), kHostedOk);
  apart->SetParameter(0, 0.25f);
  reference->SetParameter(0, 0.25f);
  EXPECT_EQ(play(*apart, 2, 2, 256, 3), play(*reference, 2, 2, 256, 3));
}
#endif

// ---- the deadline holds a healthy row under load

TEST(RemotePlugin, HealthyRowKeepsPlayingWhileEveryProcessorIsBusy) {
  auto apart = remote("fx_filter", nullptr, 64);
  std::atomic<bool> stop{false};
  std::vector<std::thread> burners;
  const unsigned count = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < count; ++i) {
    burners.emplace_back([&stop] {
      volatile double x = 1.0;
      while (!stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
    });
  }
  play(*apart, 2, 2, 64, 2000);
  stop = true;
  for (std::thread& t : burners) t.join();
  EXPECT_EQ(apart->GetStop(), RowStop::kNone) << apart->GetStopText();
}

}  // namespace
