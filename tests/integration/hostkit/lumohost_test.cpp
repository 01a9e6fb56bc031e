// lumohost's parts: WAV files, sessions and rendering through the kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/integration/hostkit/kit_support.h"
#include "tests/plugins/fixtures.h"
#include "tools/lumohost/render.h"
#include "tools/lumohost/session.h"
#include "tools/lumohost/wav.h"

namespace {

using lumohost::WavData;
using lumohost::WavFormat;

// ---------------------------------------------------------------- WAV

WavData testSignal(int channels, int frames, int rate = 48000) {
  WavData data;
  data.sampleRate = rate;
  data.channels.assign(static_cast<std::size_t>(channels),
                       std::vector<float>(static_cast<std::size_t>(frames)));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      data.channels[c][i] = 0.9f * std::sin(0.01f * static_cast<float>(i * (c + 1)));
  // The guard keeps the two writes inside short signals. They go to channel 0, so the caller must
  // ask for at least one channel.
  if (frames > 2) {
    data.channels[0][1] = 1.0f;  // the edges of the range
    data.channels[0][2] = -1.0f;
  }
  return data;
}

// A format to write and the largest error per sample that reading back may show.
struct RoundTrip {
  WavFormat format;
  int channels;
  float tolerance;
};

class WavRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(WavRoundTrip, WhatIsWrittenReadsBackWithinTheFormatsStep) {
  const WavData written = testSignal(GetParam().channels, 301);
  const auto bytes = lumohost::encodeWav(written, GetParam().format);
  WavData read;
  std::string error;
  ASSERT_TRUE(lumohost::parseWav(bytes.data(), bytes.size(), &read, &error)) << error;
  EXPECT_EQ(read.sampleRate, 48000);
  ASSERT_EQ(read.channelCount(), GetParam().channels);
  ASSERT_EQ(read.frames(), 301);
  for (int c = 0; c < read.channelCount(); ++c)
    for (int i = 0; i < read.frames(); ++i)
      ASSERT_NEAR(read.channels[c][i], written.channels[c][i], GetParam().tolerance)
          << "channel " << c << " frame " << i;
}

// Float must come back exactly, hence the tolerance of 0. PCM may be off by one step; full scale
// needs this, since 1.0 stored as 32767 and divided by 32768 reads slightly below 1.
INSTANTIATE_TEST_SUITE_P(Formats, WavRoundTrip,
                         testing::Values(RoundTrip{WavFormat::kFloat32, 2, 0.0f},
                                         RoundTrip{WavFormat::kFloat32, 6, 0.0f},
                                         RoundTrip{WavFormat::kPcm16, 1, 1.0f / 32767},
                                         RoundTrip{WavFormat::kPcm16, 2, 1.0f / 32767},
                                         RoundTrip{WavFormat::kPcm24, 2, 1.0f / 8388607}));

TEST(Wav, PcmClipsWhatLiesOutsideTheRange) {
  WavData loud;
  // One sample above the range, one below it and one that is not a number: they must become the
  // highest value, the lowest value and silence.
  loud.channels = {{2.0f, -3.0f, std::nanf("")}};
  const auto bytes = lumohost::encodeWav(loud, WavFormat::kPcm16);
  WavData read;
  // A null error pointer must be accepted by callers who don't want the text.
  ASSERT_TRUE(lumohost::parseWav(bytes.data(), bytes.size(), &read, nullptr));
  // The largest 16-bit value is 32767, which reads as about 0.99997, so only the negative edge can
  // be compared exactly.
  EXPECT_NEAR(read.channels[0][0], 1.0f, 1e-4f);
  EXPECT_EQ(read.channels[0][1], -1.0f);
  EXPECT_EQ(read.channels[0][2], 0.0f);
}

// A small writer of hand-made files, for the shapes the encoder never produces.
struct CRiff {
  std::vector<std::uint8_t> bytes;
  // Copies exactly four characters and no terminator. Shorter names need their padding written
  // out, as in "fmt " with its trailing space.
  CRiff& id(const char* text) {
    bytes.insert(bytes.end(), text, text + 4);
    return *this;
  }
  // Writes the lowest byte first, as RIFF requires: 400 becomes 0x90 0x01 0x00 0x00. Like the
  // other writers it returns the object, so calls can be chained.
  CRiff& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Takes a wider type for convenience but keeps only the low 16 bits.
  CRiff& u16(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  CRiff& raw(std::initializer_list<std::uint8_t> list) {
    bytes.insert(bytes.end(), list);
    return *this;
  }
  // RIFF/WAVE header and a plain fmt chunk.
  static CRiff wave(int tag, int channels, int bits, int blockAlign = -1) {
    CRiff riff;
    // The RIFF size is left at 0. Tests that parse such files successfully rely on the parser
    // going by the buffer's length instead.
    riff.id("RIFF").u32(0).id("WAVE").id("fmt ").u32(16).u16(tag).u16(channels).u32(8000);
    // A negative blockAlign means "derive it": 2 channels of 16 bits give 4 bytes. Zero counts as
    // given, which the row without channels needs, and 12-bit mono passes 2 because the integer
    // division would yield 1.
    int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    riff.u32(8000u * static_cast<std::uint32_t>(align)).u16(align).u16(bits);
    return riff;
  }
};

// A malformed file and the exact message it must produce. The name becomes part of the test's
// name, so it has to be unique and alphanumeric.
struct BadWav {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* error;
};

class WavRefusal : public testing::TestWithParam<BadWav> {};

TEST_P(WavRefusal, IsReportedAndReadsNothing) {
  WavData read;
  read.channels = {{1.0f}};
  std::string error;
  // For the empty row the size is 0 and data() may be null, so the parser has to check the length
  // before reading.
  EXPECT_FALSE(lumohost::parseWav(GetParam().bytes.data(), GetParam().bytes.size(), &read, &error));
  EXPECT_EQ(error, GetParam().error);
}

// The rows follow the parser from the outer header through the fmt chunk to the data. In the last
// one LIST claims 1000 bytes but has two: the walk ends there, and the message is about the data
// that was never found, not about LIST.
INSTANTIATE_TEST_SUITE_P(
    Files, WavRefusal,
    testing::Values(
        BadWav{"empty", {}, "not a RIFF/WAVE file"},
        BadWav{"notWave", CRiff().id("RIFF").u32(4).id("AVI ").bytes, "not a RIFF/WAVE file"},
        BadWav{"noChunks", CRiff().id("RIFF").u32(4).id("WAVE").bytes, "no fmt chunk"},
        BadWav{"dataFirst", CRiff().id("RIFF").u32(0).id("WAVE").id("data").u32(0).bytes,
               "no fmt chunk before the data"},
        BadWav{"fmtPastEnd", CRiff().id("RIFF").u32(0).id("WAVE").id("fmt ").u32(400).u16(1).bytes,
               "fmt chunk runs past the end of the file"},
        BadWav{"shortFmt", CRiff().id("RIFF").u32(0).id("WAVE").id("fmt ").u32(4).u32(0).bytes,
               "fmt chunk too short"},
        BadWav{"twelveBits", CRiff::wave(1, 1, 12, 2).bytes,
               "unsupported sample format (tag 1, 12 bits)"},
        BadWav{"aLaw", CRiff::wave(6, 1, 8).bytes, "unsupported sample format (tag 6, 8 bits)"},
        BadWav{"noChannels", CRiff::wave(1, 0, 16, 0).bytes, "bad channel count 0"},
        BadWav{"tooManyChannels", CRiff::wave(1, 300, 16).bytes, "bad channel count 300"},
        BadWav{"badAlign", CRiff::wave(1, 2, 16, 3).bytes,
               "block align 3 does not match the channels and bits"},
        BadWav{"noData", CRiff::wave(3, 1, 32).bytes, "no data chunk"},
        BadWav{"chunkPastEnd", CRiff::wave(1, 1, 16).id("LIST").u32(1000).raw({1, 2}).bytes,
               "no data chunk"}),
    [](const testing::TestParamInfo<BadWav>& p) { return std::string(p.param.name); });

TEST(Wav, ATruncatedDataChunkIsReadAsFarAsWholeFramesGo) {
  // Two 16-bit channels; the data chunk claims 1000 bytes but five bytes follow.
  auto riff = CRiff::wave(1, 2, 16).id("data").u32(1000).raw({0x00, 0x40, 0x00, 0xC0, 0x77});
  WavData read;
  std::string error;
  ASSERT_TRUE(lumohost::parseWav(riff.bytes.data(), riff.bytes.size(), &read, &error)) << error;
  // A frame takes 4 bytes, so the five bytes present hold one whole frame and the trailing 0x77 is
  // dropped.
  ASSERT_EQ(read.frames(), 1);
  // The bytes 0x00 0x40 form 0x4000, and 16384 / 32768 is 0.5. 0xC000 is -16384 and gives -0.5.
  EXPECT_EQ(read.channels[0][0], 0.5f);
  EXPECT_EQ(read.channels[1][0], -0.5f);
}

TEST(Wav, OddSizedChunksArePaddedAndOtherFormatsDecode) {
  // A LIST chunk of odd size before the format, then 8-bit data.
  auto eightBit = CRiff().id("RIFF").u32(0).id("WAVE").id("LIST").u32(3).raw({1, 2, 3, 0});
  // The LIST chunk claims 3 bytes and a fourth pads it to an even length. A parser that didn't
  // skip the pad would look for "fmt " one byte too early.
  eightBit.id("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8);
  eightBit.id("data").u32(2).raw({0x80, 0xC0});
  WavData read;
  std::string error;
  ASSERT_TRUE(lumohost::parseWav(eightBit.bytes.data(), eightBit.bytes.size(), &read, &error))
      << error;
  // 8-bit samples are unsigned around 0x80: 0x80 is silence, and 0xC0 gives (192 - 128) / 128 =
  // 0.5.
  EXPECT_EQ(read.channels[0], (std::vector<float>{0.0f, 0.5f}));

  // Extensible 64-bit float: the sub-format's first word is the plain tag.
  auto extensible = CRiff().id("RIFF").u32(0).id("WAVE").id("fmt ").u32(40).u16(0xFFFE).u16(1);
  // The fmt chunk is 40 bytes: 16 plain ones, the extension size of 22, then the valid bits, the
  // channel mask and a 16-byte sub-format. The sub-format begins with 3, the tag for float, and
  // the loop below supplies its other 14 bytes.
  extensible.u32(8000).u32(64000).u16(8).u16(64).u16(22).u16(64).u32(4).u16(3);
  for (int i = 0; i < 14; ++i) extensible.raw({0});
  double value = -0.25;
  std::uint8_t bytes[8];
  // Copies the double in the machine's own byte order, so this part of the test presumes a
  // little-endian host.
  std::memcpy(bytes, &value, 8);
  extensible.id("data").u32(8);
  extensible.bytes.insert(extensible.bytes.end(), bytes, bytes + 8);
  // `read` still holds the two 8-bit samples from above; the comparison with a single sample shows
  // that parsing replaces the old contents.
  ASSERT_TRUE(lumohost::parseWav(extensible.bytes.data(), extensible.bytes.size(), &read, &error))
      << error;
  EXPECT_EQ(read.channels[0], (std::vector<float>{-0.25f}));
}

TEST(Wav, AMissingFileIsNamed) {
  WavData read;
  std::string error;
  // tempPath deletes the file before returning its path, so the read is certain to fail. It also
  // adds the "kit-" prefix that the message is searched for.
  EXPECT_FALSE(lumohost::readWav(kittest::tempPath("missing.wav"), &read, &error));
  EXPECT_NE(error.find("kit-missing.wav"), std::string::npos) << error;
}

// ---------------------------------------------------------------- sessions

TEST(Session, EveryDirectiveLandsWhereItBelongs) {
  const char* text =
      "# a comment\n"
      "rate 48000\nblock 128\nseconds 0.5\nformat pcm24\n"
      "input sine 1000 0.25 1\n"
      "track one   # trailing comment\n"
      "plugin fx_chunks\nprogram 2\nparam 1 0.5\nparam 0 0.75 at 0.25\n"
      "midi 0.1 0x90 60 100\nmidi 0.2 128 60 0\n"
      "load-chunk in.bin preset\nsave-chunk out.bin\n"
      "output one.wav\n"
      "track two\nplugin sub/fx.so\noutput /abs/two.wav\n";
  lumohost::Session session;
  std::string error;
  ASSERT_TRUE(lumohost::parseSession(text, "/sessions", &session, &error)) << error;
  EXPECT_EQ(session.sampleRate, 48000.0f);
  // Records that the rate came from the text and not from the default. Rendering needs the
  // difference when an input file brings its own rate.
  EXPECT_TRUE(session.rateGiven);
  EXPECT_EQ(session.blockSize, 128);
  EXPECT_EQ(session.seconds, 0.5);
  EXPECT_EQ(session.format, WavFormat::kPcm24);
  EXPECT_EQ(session.input.kind, lumohost::InputPlan::Kind::kSine);
  EXPECT_EQ(session.input.frequency, 1000.0);
  EXPECT_EQ(session.input.channels, 1);
  ASSERT_EQ(session.tracks.size(), 2u);
  const auto& one = session.tracks[0];
  EXPECT_EQ(one.name, "one");
  // The folder is given without a final slash, so joining has to insert one. The absolute output
  // of track two stays as written.
  EXPECT_EQ(one.output, "/sessions/one.wav");
  ASSERT_EQ(one.chain.size(), 1u);
  const auto& plugin = one.chain[0];
  // A bare name means a library beside the program, while "sub/fx.so" on the second track is taken
  // relative to the session's folder.
  EXPECT_EQ(plugin.path, hostkit::libraryPath("fx_chunks"));
  EXPECT_EQ(plugin.line, 8);
  EXPECT_EQ(plugin.program, 2);
  ASSERT_EQ(plugin.params.size(), 2u);
  // A parameter without 'at' carries a negative time, which sets it apart from a change timed at 0
  // seconds.
  EXPECT_LT(plugin.params[0].seconds, 0.0);
  EXPECT_EQ(plugin.params[1].seconds, 0.25);
  EXPECT_EQ(plugin.params[1].value, 0.75f);
  ASSERT_EQ(plugin.midi.size(), 2u);
  // The text says 128 in decimal, while the other event uses 0x90: status bytes may be written
  // either way.
  EXPECT_EQ(plugin.midi[1].status, 0x80);
  EXPECT_EQ(plugin.loadChunk, "/sessions/in.bin");
  EXPECT_TRUE(plugin.loadPreset);
  EXPECT_EQ(plugin.saveChunk, "/sessions/out.bin");
  EXPECT_FALSE(plugin.savePreset);
  EXPECT_EQ(session.tracks[1].chain[0].path, "/sessions/sub/fx.so");
  EXPECT_EQ(session.tracks[1].output, "/abs/two.wav");
}

// A session text with one fault and the full message expected, which starts with the line number
// and a colon.
struct BadSession {
  const char* name;
  const char* text;
  const char* error;
};

class SessionRefusal : public testing::TestWithParam<BadSession> {};

TEST_P(SessionRefusal, NamesTheLineAndTheFault) {
  lumohost::Session session;
  // A value that differs from what the rows try to set, so a partial write to the target would be
  // noticed.
  session.blockSize = 77;
  std::string error;
  EXPECT_FALSE(lumohost::parseSession(GetParam().text, "", &session, &error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(session.blockSize, 77) << "a refused session leaves the target alone";
}

// The number names the line on which the fault is known. A missing output shows only at the end of
// the text, so it gives the last line, 2, and an empty text gives 0. The limits are tested from
// just outside, as with 65537, and "inf" must fail the range check even if it is read as a number.
INSTANTIATE_TEST_SUITE_P(
    Texts, SessionRefusal,
    testing::Values(
        BadSession{"empty", "", "0: the session has no track"},
        BadSession{"noOutput", "track a\nplugin fx_gain\n", "2: track a has no output"},
        BadSession{"unknown", "track a\nreverb on\n", "2: unknown directive 'reverb'"},
        BadSession{"pluginFirst", "plugin fx_gain\n", "1: plugin before any track"},
        BadSession{"paramFirst", "track a\nparam 0 1\n", "2: param before any plugin"},
        BadSession{"rateLow", "rate 100\n", "1: rate takes one number from 8000 to 384000"},
        BadSession{"rateText", "rate fast\n", "1: rate takes one number from 8000 to 384000"},
        BadSession{"blockZero", "block 0\n", "1: block takes one whole number from 1 to 65536"},
        BadSession{"blockHuge", "block 65537\n", "1: block takes one whole number from 1 to 65536"},
        BadSession{"blockFraction", "block 1.5\n",
                   "1: block takes one whole number from 1 to 65536"},
        BadSession{"secondsNegative", "seconds -1\n",
                   "1: seconds takes one number above 0, at most 3600"},
        BadSession{"secondsInfinite", "seconds inf\n",
                   "1: seconds takes one number above 0, at most 3600"},
        BadSession{"format", "format mp3\n", "1: format is float, pcm16 or pcm24"},
        BadSession{"inputKind", "input pink\n", "1: unknown input 'pink'"},
        BadSession{"inputChannels", "input silence 0\n",
                   "1: a channel count is a whole number from 1 to 256"},
        BadSession{"sineFrequency", "input sine -5 1\n",
                   "1: input sine takes a frequency, an amplitude and a channel count"},
        BadSession{"midiStatus", "track a\nplugin fx_gain\nmidi 0 0x40 1 2\n",
                   "3: midi takes a time, a status byte and two data bytes"},
        BadSession{"midiData", "track a\nplugin fx_gain\nmidi 0 0x90 128 2\n",
                   "3: midi takes a time, a status byte and two data bytes"},
        BadSession{"paramAt", "track a\nplugin fx_gain\nparam 0 1 after 2\n",
                   "3: param takes an index, a value and optionally 'at' a time"},
        BadSession{"chunkKind", "track a\nplugin fx_gain\nsave-chunk x bank\n",
                   "3: save-chunk takes a file name and optionally 'preset'"}),
    [](const testing::TestParamInfo<BadSession>& p) { return std::string(p.param.name); });

struct PathCase {
  const char* name;
  const char* folder;
  const char* expected;  // null: a library beside the program
};

class SessionPaths : public testing::TestWithParam<PathCase> {};

TEST_P(SessionPaths, ResolveAsTheSessionMeansThem) {
  std::string got = lumohost::resolvePlugin(GetParam().name, GetParam().folder);
  // libraryPath is called here and not in the table, so a null in the row stands for whatever path
  // it gives for that name.
  std::string expected = GetParam().expected ? GetParam().expected
                                             : hostkit::libraryPath(GetParam().name);
  EXPECT_EQ(got, expected);
}

// An extension or a slash turns a name into a path. Relative paths are joined to the folder, with
// a slash added if it lacks one; a leading slash or a drive letter leaves the name as it is, and
// so does an empty folder.
INSTANTIATE_TEST_SUITE_P(Names, SessionPaths,
                         testing::Values(PathCase{"fx_gain", "/s/", nullptr},
                                         PathCase{"fx_gain.so", "/s/", "/s/fx_gain.so"},
                                         PathCase{"lib/x.dll", "/s", "/s/lib/x.dll"},
                                         PathCase{"/usr/lib/x.so", "/s/", "/usr/lib/x.so"},
                                         PathCase{"C:\\vst\\x.dll", "/s/", "C:\\vst\\x.dll"},
                                         PathCase{"x.dll", "", "x.dll"}));

// ---------------------------------------------------------------- rendering

lumohost::Session parsed(const std::string& text) {
  // ASSERT macros can't be used in a function that returns a value, so a failed parse is recorded
  // and the test goes on with a default session.
  lumohost::Session session;
  std::string error;
  EXPECT_TRUE(lumohost::parseSession(text, "", &session, &error)) << error;
  return session;
}

TEST(Render, EveryTrackStartsFromTheInputAndRunsItsChainInOrder) {
  // The dry track has no plug-in and shows the input itself. On the wet one a parameter of 0.25
  // halves the signal before the delay.
  auto session = parsed(
      "rate 44100\nblock 100\nseconds 0.05\ninput impulse 2\n"
      "track dry\noutput dry.wav\n"
      "track wet\nplugin fx_gain\nparam 0 0.25\nplugin fx_delay\noutput wet.wav\n");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderSession(session, &result, &error)) << error;
  // 0.05 s at 44100 Hz is 2205 frames. That isn't a multiple of the 100-frame block, so the last
  // block has only 5 frames and the total must not be rounded up.
  const int frames = static_cast<int>(std::lround(0.05 * 44100));
  EXPECT_EQ(result.frames, frames);
  ASSERT_EQ(result.tracks.size(), 2u);
  EXPECT_EQ(result.tracks[0].channels[1][0], 1.0f);
  const auto& wet = result.tracks[1];
  ASSERT_EQ(wet.channelCount(), 2);
  ASSERT_EQ(wet.frames(), frames);
  EXPECT_EQ(wet.channels[0][0], 0.0f);
  EXPECT_EQ(wet.channels[0][fixtures::kDelayLatency], 0.5f) << "halved, then delayed";
  // The list covers the whole session: the dry track adds nothing, so both entries belong to the
  // wet chain, in chain order.
  ASSERT_EQ(result.plugins.size(), 2u);
  EXPECT_EQ(result.plugins[1].name, "fx_delay");
  EXPECT_EQ(result.plugins[1].latency, fixtures::kDelayLatency);
}

TEST(Render, TimedParametersAndMidiArriveAtTheirFrames) {
  // At 10000 Hz the event at 0.0105 s belongs to frame 105, which is offset 41 in the block
  // starting at 64. The gain fixture without inputs puts out its factor as a constant, so its
  // samples show directly which value is in force.
  auto session = parsed(
      "rate 10000\nblock 64\nseconds 0.1\ninput silence 2\n"
      "track midi\nplugin fx_midirec\nmidi 0.0105 0x91 64 99\noutput m.wav\n"
      "track gain\nplugin fx_gain_0in_1out\nparam 0 0.5\nparam 0 0.25 at 0.05\n"
      "output g.wav\n");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderSession(session, &result, &error)) << error;
  const auto& midi = result.tracks[0].channels[0];
  for (int i = 0; i < static_cast<int>(midi.size()); ++i)
    EXPECT_EQ(midi[i], i == 105 ? fixtures::midiMarker(0x91, 64, 99) : 0.0f) << "frame " << i;
  // The change at 0.05 s lands on the block that holds frame 500 (blocks start at 448, 512).
  const auto& gain = result.tracks[1].channels[0];
  // A parameter of 0.5 is a factor of 1 and 0.25 is a factor of 0.5. Frame 447 ends the block
  // before the change, and 448 begins the block that already has it, 52 frames ahead of the
  // requested time.
  ASSERT_EQ(result.tracks[1].channelCount(), 1);
  EXPECT_EQ(gain[447], 1.0f);
  EXPECT_EQ(gain[448], 0.5f);
}

TEST(Render, CuesAtTheSameTimeKeepTheSessionsOrder) {
  // The cues are written out of time order: the first line belongs to frame 150, the other two to
  // frame 100. They must be sorted by time without swapping equal ones, because the event
  // delivered last leaves its marker on a shared frame.
  auto session = parsed(
      "rate 10000\nblock 64\nseconds 0.02\ntrack midi\nplugin fx_midirec\n"
      "midi 0.015 0x90 1 1\nmidi 0.01 0x90 60 100\nmidi 0.01 0x80 60 0\noutput m.wav\n");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderSession(session, &result, &error)) << error;
  const auto& midi = result.tracks[0].channels[0];
  EXPECT_EQ(midi[100], fixtures::midiMarker(0x80, 60, 0)) << "the later line lands last";
  EXPECT_EQ(midi[150], fixtures::midiMarker(0x90, 1, 1));
}

TEST(Render, ChannelsAreSpreadOverInputsAndAnEffectWithoutOutputsIsSilent) {
  // An impulse on one channel makes the spreading visible in frame 0. The last track puts the
  // effect without outputs first, to show what a following plug-in receives.
  auto session = parsed(
      "seconds 0.01\ninput impulse 1\n"
      "track spread\nplugin fx_gain\noutput a.wav\n"
      "track none\nplugin fx_nooutputs\noutput b.wav\n"
      "track after\nplugin fx_nooutputs\nplugin fx_gain\noutput c.wav\n");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderSession(session, &result, &error)) << error;
  EXPECT_EQ(result.tracks[0].channels[1][0], 1.0f) << "the one channel feeds both inputs";
  // A track whose last effect has no outputs still yields one channel, filled with silence, so
  // there is something to write.
  ASSERT_EQ(result.tracks[1].channelCount(), 1);
  EXPECT_EQ(result.tracks[1].channels[0][0], 0.0f);
  EXPECT_EQ(result.tracks[2].channels[0][0], 0.0f) << "nothing reaches the next plug-in";
}

TEST(Render, ChunksSavedByOneSessionRestoreInTheNext) {
  const std::string chunk = kittest::tempPath("render.chunk");
  // Program 2 is selected before the parameter is set and the preset saved, so the chunk holds a
  // program other than the first, with a value to recognise.
  auto first = parsed("seconds 0.01\ntrack a\nplugin fx_chunks\nprogram 2\nparam 0 0.125\n"
                      "save-chunk " + chunk + " preset\noutput a.wav\n");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderSession(first, &result, &error)) << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(lumohost::readBytes(chunk, &bytes, &error)) << error;
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(fixtures::kChunkSize));
  EXPECT_EQ(bytes[8], 2) << "the current program is saved";

  // The second session never sets parameter 0, so the value can come only from the chunk. The
  // impulse of 1 then makes frame 0 equal to the gain: 2 * 0.125 = 0.25.
  auto second = parsed("seconds 0.01\ninput impulse\ntrack a\nplugin fx_chunks\nprogram 2\n"
                       "load-chunk " + chunk + " preset\noutput a.wav\n");
  ASSERT_TRUE(lumohost::renderSession(second, &result, &error)) << error;
  EXPECT_EQ(result.tracks[0].channels[0][0], 0.25f) << "gain 2 * 0.125 came back";
  // The fixture reports its parameters as it restores them, and the render result has to count
  // those reports.
  EXPECT_EQ(result.plugins[0].automation, fixtures::kChunkParams);

  // The file holds a preset but is offered here as a bank, since the word "preset" is missing. The
  // refusal must stop the render and name the track, the library and the chunk file.
  auto refused = parsed("track a\nplugin fx_chunks\nload-chunk " + chunk + "\noutput a.wav\n");
  EXPECT_FALSE(lumohost::renderSession(refused, &result, &error));
  EXPECT_EQ(error, "track a: " + hostkit::libraryPath("fx_chunks") + " refused the chunk " + chunk);
}

TEST(Render, APluginThatCannotLoadStopsTheRenderWithItsReason) {
  auto session = parsed("track lead\nplugin fx_noentry\noutput a.wav\n");
  lumohost::RenderResult result;
  std::string error;
  // The loader's own reason is kept, with the track's name put in front, so the user can tell
  // which chain failed.
  EXPECT_FALSE(lumohost::renderSession(session, &result, &error));
  EXPECT_EQ(error,
            "track lead: " + hostkit::libraryPath("fx_noentry") + " exports no VST 2.x entry point");
}

TEST(Render, AFileInputSetsTheRateUnlessTheSessionGivesOne) {
  const std::string wav = kittest::tempPath("input.wav");
  std::string error;
  // 480 frames at 22050 Hz, a rate the session below doesn't mention. It gives no length either,
  // so both have to come from the file.
  ASSERT_TRUE(lumohost::writeWav(wav, testSignal(2, 480, 22050), WavFormat::kFloat32, &error));
  lumohost::RenderResult result;
  ASSERT_TRUE(lumohost::renderSession(parsed("input file " + wav + "\ntrack a\noutput a.wav\n"),
                                      &result, &error))
      << error;
  EXPECT_EQ(result.sampleRate, 22050);
  EXPECT_EQ(result.frames, 480);
  // With an explicit rate that differs from the file's, the render is refused; the input is not
  // resampled to fit.
  EXPECT_FALSE(lumohost::renderSession(
      parsed("rate 44100\ninput file " + wav + "\ntrack a\noutput a.wav\n"), &result, &error));
  EXPECT_EQ(error, wav + " is at 22050 Hz, the session at 44100");
}

TEST(Render, OutputsAreWrittenInTheSessionsFormat) {
  const std::string out = kittest::tempPath("out.wav");
  lumohost::RenderResult result;
  std::string error;
  ASSERT_TRUE(lumohost::renderToFiles(
      parsed("seconds 0.01\nformat pcm16\ninput sine 100 0.5\ntrack a\nplugin fx_gain\noutput " +
             out + "\n"),
      &result, &error))
      << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(lumohost::readBytes(out, &bytes, &error));
  // Ends the test before a short file could make the next line read past the end of the vector.
  ASSERT_GT(bytes.size(), 36u);
  // Offset 34 follows from the plain header: 12 bytes of RIFF/WAVE, 8 of fmt chunk header and 14
  // of fields before the bit depth. This holds only while fmt is the first chunk written.
  EXPECT_EQ(bytes[34], 16) << "bits per sample";
  WavData read;
  ASSERT_TRUE(lumohost::parseWav(bytes.data(), bytes.size(), &read, &error));
  EXPECT_EQ(read.frames(), result.frames);
}

}  // namespace
