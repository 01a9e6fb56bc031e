// The entry point and the adapter as a host sees them: channel counts from the file name,
// identity, parameters, programs, chunks and capabilities through the AEffect record.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "client/plugin_client.h"
#include "control/plugin.h"
#include "framework/chunk.h"
#include "framework/editor_view.h"
#include "framework/plugin_vst.h"
#include "framework/version.h"
#include "gui/host_window.h"
#include "platform/library.h"
#include "support.h"

using fwtest::dispatch;
using fwtest::textOf;

namespace {

// ---- file names

struct NameCase {
  const char* path;
  const char* product;
  const char* extension;
  // A count of -1 means the name gives no such count; it is an expected result here, not a channel
  // number.
  int inputs;
  int outputs;
};

// Googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// NameCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.path << '"';
}

class ChannelCountsFromFileName : public ::testing::TestWithParam<NameCase> {};

// Both counts are checked with EXPECT, so one run shows whether a name lost its inputs, its
// outputs or both.
TEST_P(ChannelCountsFromFileName, AreReadAsTheNameSays) {
  const NameCase& c = GetParam();
  const framework::ChannelCounts counts =
      framework::parseChannelCounts(c.path, c.product, c.extension);
  EXPECT_EQ(counts.inputs, c.inputs) << c.path;
  EXPECT_EQ(counts.outputs, c.outputs) << c.path;
}

// Each row gives path, product, extension, then the expected inputs and outputs. The two counts
// are judged apart once both parts are there: "_2in_xout" gives 2 and -1, and "_-1in_2out" gives
// -1 and 2. A name that breaks off early, such as "_2in", or whose first part is no number, such
// as "_xin_2out", gives -1 for both.
INSTANTIATE_TEST_SUITE_P(
    Names, ChannelCountsFromFileName,
    ::testing::Values(
        NameCase{"LumoControl_4in_6out.dll", "LumoControl", ".dll", 4, 6},
        NameCase{"LumoControl.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"X_LumoClient_1in_1out.dll", "LumoClient", ".dll", 1, 1},
        NameCase{"LumoControl_xin_2out.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoControl_2in_xout.dll", "LumoControl", ".dll", 2, -1},
        NameCase{"LumoControl_2in.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoControl_2_2out.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoControl_-1in_2out.dll", "LumoControl", ".dll", -1, 2},
        // Folders, in the host's spelling and in ours.
        NameCase{"C:\\Program Files\\VST\\LumoControl_2in_8out.dll", "LumoControl", ".dll", 2, 8},
        NameCase{"Z:\\tmp\\x/LumoControl_3in_4out.dll", "LumoControl", ".dll", 3, 4},
        NameCase{"/usr/lib/vst/LumoControl_1in_2out.so", "LumoControl", ".so", 1, 2},
        // A folder named after the product does not set the counts of the file inside it.
        NameCase{"C:\\VST\\LumoControl_8in_8out\\LumoControl.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"/vst/LumoClient_1in_1out/LumoClient.so", "LumoClient", ".so", -1, -1},
        NameCase{"D:\\LumoControl_1in_1out\\LumoControl_2in_2out.dll", "LumoControl", ".dll", 2, 2},
        // Several occurrences of the key: the last one counts.
        NameCase{"LumoControl_2in_2out_LumoControl_4in_6out.dll", "LumoControl", ".dll", 4, 6},
        NameCase{"LumoControl_4in_6out_LumoControl_.dll", "LumoControl", ".dll", -1, -1},
        // No extension, another extension, other case.
        NameCase{"LumoControl_2in_2out", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoControl_2in_2out.so", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoControl_2in_2out.DLL", "LumoControl", ".dll", -1, -1},
        NameCase{"lumocontrol_2in_2out.dll", "LumoControl", ".dll", -1, -1},
        NameCase{"LumoClient_2in_2out.dll", "LumoControl", ".dll", -1, -1},
        // Counts too large for an int saturate instead of overflowing.
        NameCase{"LumoControl_99999999999in_2out.dll", "LumoControl", ".dll", INT_MAX, 2},
        NameCase{"", "LumoControl", ".dll", -1, -1}));

// The counts are taken or replaced as a pair. One count outside 0 to 255 turns both into 2, so
// (-1, 6) becomes (2, 2) and the valid 6 is dropped. The limits themselves pass: (0, 2) and (255,
// 255) stay as they are, while (256, 2) falls back.
TEST(ChannelCounts, PluginObjectsTakeTwoAndTwoForCountsTheNameDoesNotGive) {
  struct Case {
    int in, out, wantIn, wantOut;
  } cases[] = {{-1, -1, 2, 2}, {4, 6, 4, 6},         {-1, 6, 2, 2},  {4, -1, 2, 2},
               {0, 2, 0, 2},   {255, 255, 255, 255}, {256, 2, 2, 2}, {INT_MAX, 2, 2, 2}};
  for (const Case& c : cases) {
    const framework::ChannelCounts r = framework::resolveChannelCounts(c.in, c.out);
    EXPECT_EQ(r.inputs, c.wantIn) << c.in << "," << c.out;
    EXPECT_EQ(r.outputs, c.wantOut) << c.in << "," << c.out;
  }
}

// ---- identity of both deliverables

struct IdentityCase {
  // Held as a function and called when the case runs, so the table does not need the identity
  // object itself.
  const framework::PluginIdentity& (*identity)();
  // File name without folder and extension; modulePath() adds both before the entry point sees it.
  const char* fileBase;
  const char* name;
  // Compared as text through fourCCText(), so a mismatch prints readable characters instead of a
  // number.
  const char* uniqueId;
  int inputs;
  int outputs;
  int params;
};

// Puts the name into a folder in the host's spelling and appends the extension of the platform the
// test is built for, so the same rows serve each build. The counts in the name then have to be
// found behind a folder, as in a real host.
std::string modulePath(const char* base) {
  return std::string("Z:\\vst\\") + base + platform::libraryExtension();
}

// Names the case by its file in test output; several rows share an identity function, so the file
// is what tells them apart.
void PrintTo(const IdentityCase& c, std::ostream* os) {
  *os << c.fileBase;
}

class DeliverableIdentity : public ::testing::TestWithParam<IdentityCase> {
 protected:
  // The host double is shared by the tests. Without this reset, calls counted for an earlier
  // instance would add to wantMidi, which is expected to be exactly 1 below.
  void SetUp() override { fwtest::host().reset(); }
};

// Builds an instance through the entry point as a host would, then reads everything back through
// the record and the dispatcher, without touching the C++ objects behind them.
TEST_P(DeliverableIdentity, IsWhatTheHostReads) {
  const IdentityCase& c = GetParam();
  vst::AEffect* e =
      framework::createEffect(fwtest::hostCallback, c.identity(), modulePath(c.fileBase).c_str());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->magic, vst::kEffectMagic);
  // The reported name is put together from the product and the resolved counts, not copied from
  // the file: "X_LumoClient_1in_1out" and "LumoClient_1in_1out" both report "LumoClient_1in_1out".
  EXPECT_EQ(textOf(e, vst::effGetEffectName), c.name);
  EXPECT_EQ(textOf(e, vst::effGetProductString), c.name);
  EXPECT_EQ(textOf(e, vst::effGetVendorString), "Korvane");
  EXPECT_EQ(dispatch(e, vst::effGetVendorVersion), framework::kVendorVersion);
  EXPECT_EQ(dispatch(e, vst::effGetVstVersion), 2400);
  EXPECT_EQ(e->version, 1);
  EXPECT_EQ(fwtest::fourCCText(e->uniqueID), c.uniqueId);
  EXPECT_EQ(e->numInputs, c.inputs);
  EXPECT_EQ(e->numOutputs, c.outputs);
  EXPECT_EQ(e->numParams, c.params);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->initialDelay, 0);
  // The flag tests compare with 0 because the mask yields the bit's own value, not 1.
  EXPECT_NE(e->flags & vst::kFlagProgramChunks, 0);
  EXPECT_NE(e->flags & vst::kFlagCanReplacing, 0);
  // Either may host a reverb or a delay whose tail must be heard after the input stops.
  EXPECT_EQ(e->flags & vst::kFlagNoSoundInStop, 0);
  EXPECT_EQ(dispatch(e, vst::effGetTailSize), 0);
  EXPECT_EQ(e->flags & vst::kFlagCanDoubleReplacing, 0);
  EXPECT_EQ(e->flags & vst::kFlagIsSynth, 0);
  // Whether an editor is announced depends on the build, so the flag is compared with the same
  // query instead of a fixed answer.
  EXPECT_EQ((e->flags & vst::kFlagHasEditor) != 0, gui::editorsAnnounced());
  EXPECT_EQ(dispatch(e, vst::effGetPlugCategory), vst::kCategoryEffect);
  EXPECT_EQ(textOf(e, vst::effGetProgramName), "default");
  char text[vst::kTextScratch] = {};
  // Index 0 is the one program there is. Index 1 is just past the end and must be refused with 0.
  EXPECT_EQ(dispatch(e, vst::effGetProgramNameIndexed, 0, 0, text), 1);
  EXPECT_STREQ(text, "default");
  EXPECT_EQ(dispatch(e, vst::effGetProgramNameIndexed, 1, 0, text), 0);
  EXPECT_EQ(fwtest::host().wantMidi, 1);  // receives MIDI: registered while built
  fwtest::closeEffect(e);
}

// The unique ID depends on the counts in one case: 1 in and 1 out has its own ID, while 2/2, 4/6
// and 1/2 of the Control share one. The first Control row has no counts in its file name and so
// shows the fallback to 2 and 2. The 72 parameters are 8 switches plus 8 times 8 slots; the Client
// has none.
INSTANTIATE_TEST_SUITE_P(Deliverables, DeliverableIdentity,
                         ::testing::Values(IdentityCase{controlIdentity, "LumoControl",
                                                        "LumoControl_2in_2out", "632u", 2, 2, 72},
                                           IdentityCase{controlIdentity, "LumoControl_1in_1out",
                                                        "LumoControl_1in_1out", "z656", 1, 1, 72},
                                           IdentityCase{controlIdentity, "LumoControl_4in_6out",
                                                        "LumoControl_4in_6out", "632u", 4, 6, 72},
                                           IdentityCase{controlIdentity, "LumoControl_1in_2out",
                                                        "LumoControl_1in_2out", "632u", 1, 2, 72},
                                           IdentityCase{clientIdentity, "LumoClient",
                                                        "LumoClient_2in_2out", "f184", 2, 2, 0},
                                           IdentityCase{clientIdentity, "LumoClient_1in_1out",
                                                        "LumoClient_1in_1out", "y46e", 1, 1, 0},
                                           IdentityCase{clientIdentity, "X_LumoClient_1in_1out",
                                                        "LumoClient_1in_1out", "y46e", 1, 1, 0}));

// ---- the Control's parameters through the record

class ControlEffect : public ::testing::Test {
 protected:
  // The file name carries no counts, so the instance has 2 inputs and 2 outputs. The processing
  // test relies on this when it passes two output buffers.
  void SetUp() override {
    fwtest::host().reset();
    e = framework::createEffect(fwtest::hostCallback, controlIdentity(),
                                modulePath("LumoControl").c_str());
    // A fatal failure here skips the test body, so the tests can use the record without checking
    // it again.
    ASSERT_NE(e, nullptr);
  }
  // Googletest runs this even when SetUp failed, so closeEffect() can be handed a null record
  // here.
  void TearDown() override { fwtest::closeEffect(e); }
  vst::AEffect* e = nullptr;
};

// Rebuilds the whole name list from the numbering rule and compares it index by index. Hosts store
// automation by index, so a changed order would attach saved curves to other parameters.
TEST_F(ControlEffect, ReportsItsSeventyTwoParametersByName) {
  std::vector<std::string> expected;
  for (int r = 1; r <= 8; ++r) expected.push_back("Bypass0" + std::to_string(r));
  // Slots follow the 8 switches row by row: the index is 8 + (r - 1) * 8 + (s - 1). Row 2, slot 3
  // is therefore index 18, "P02_S03".
  for (int r = 1; r <= 8; ++r)
    for (int s = 1; s <= 8; ++s)
      expected.push_back("P0" + std::to_string(r) + "_S0" + std::to_string(s));
  ASSERT_EQ(e->numParams, 72);
  for (int i = 0; i < 72; ++i) {
    EXPECT_EQ(textOf(e, vst::effGetParamName, i), expected[i]) << i;
    EXPECT_EQ(textOf(e, vst::effGetParamLabel, i), i < 8 ? "OffOn" : "") << i;
    // A free slot shows what the editor shows for it.
    EXPECT_EQ(textOf(e, vst::effGetParamDisplay, i), i < 8 ? "0.00" : "-") << i;
    EXPECT_EQ(e->getParameter(e, i), 0.0f) << i;
    // Free slots count as automatable too, so the answer does not depend on what is loaded.
    EXPECT_EQ(dispatch(e, vst::effCanBeAutomated, i), 1) << i;
  }
}

// Index 0 and 1 are the switches of the first two rows, index 8 is the first slot. A switch stores
// a plain on or off, while a slot keeps the value it was given.
TEST_F(ControlEffect, BypassSwitchesAndSlotsTakeHostValues) {
  e->setParameter(e, 0, 1.0f);
  e->setParameter(e, 1, 0.3f);
  e->setParameter(e, 8, 0.7f);
  EXPECT_EQ(e->getParameter(e, 0), 1.0f);
  EXPECT_EQ(e->getParameter(e, 1), 0.0f);  // a switch: 0.3 is off
  // The value is kept although nothing is hosted in the slot; the display below still shows "-",
  // so value and text must not be derived from each other.
  EXPECT_FLOAT_EQ(e->getParameter(e, 8), 0.7f);
  EXPECT_EQ(textOf(e, vst::effGetParamDisplay, 0), "1.00");
  EXPECT_EQ(textOf(e, vst::effGetParamDisplay, 8), "-");  // free: no hosted parameter to show
}

// A host that hands no input buffers got its output buffers back as they were.
TEST_F(ControlEffect, ProcessingWithoutInputBuffersSilencesTheOutputs) {
  // The buffers start at 9.0 so that an output left untouched differs from one that was silenced.
  std::vector<float> left(64, 9.0f), right(64, 9.0f);
  float* outs[2] = {left.data(), right.data()};
  // Two output pointers match the instance's two outputs, and 64 matches the length of both
  // buffers.
  e->processReplacing(e, nullptr, outs, 64);
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));
  EXPECT_EQ(right, std::vector<float>(64, 0.0f));
}

// Generic panels drew the switches as faders reading "0.00 OffOn".
TEST_F(ControlEffect, BypassSwitchesAnswerTheirPropertiesAsSwitchesAndSlotsAnswerNone) {
  // The first and last switch, the first and last slot, and the nearest index outside the host
  // parameters on either side.
  for (int i : {0, 7, 8, 71, 72, -1}) {
    SCOPED_TRACE(i);
    vst::VstParameterProperties properties;
    // The fill pattern makes every untouched int read 0x5a5a5a5a, which tells a record left alone
    // from one that was cleared or filled in.
    std::memset(&properties, 0x5a, sizeof(properties));
    const bool isSwitch = i >= 0 && i < 8;
    EXPECT_EQ(dispatch(e, vst::effGetParameterProperties, i, 0, &properties), isSwitch ? 1 : 0);
    if (!isSwitch) {
      EXPECT_EQ(properties.flags, 0x5a5a5a5a);  // a refusal leaves the host's record alone
      continue;
    }
    EXPECT_EQ(properties.flags, vst::kParameterIsSwitch);
    // Names count from 1 and indices from 0, so index 7 is "Bypass08".
    EXPECT_EQ(std::string(properties.label), "Bypass0" + std::to_string(i + 1));
    // This would still hold the fill pattern if the answer set the named fields without clearing
    // the reserved ones.
    EXPECT_EQ(properties.future[15], 0);
  }
  // Index 0 would be answered with 1, so this refusal comes from the null record alone.
  EXPECT_EQ(dispatch(e, vst::effGetParameterProperties, 0, 0, nullptr), 0);
}

// The engine takes more indices than the 72 the host is told of. Index 112 is written and read
// back in both states; the indices in the loop swallow the write, read 0 and have empty texts.
TEST_F(ControlEffect, EngineIndicesReachTheEngineButHaveNoHostTexts) {
  // A host links row 1 through index 112, the first row's Client link.
  e->setParameter(e, 112, 1.0f);
  EXPECT_EQ(e->getParameter(e, 112), 1.0f);
  e->setParameter(e, 112, 0.0f);
  EXPECT_EQ(e->getParameter(e, 112), 0.0f);
  // 72 is the first index past the host parameters, 100 lies between them and the link at 112, and
  // the others lie far outside or below zero.
  for (int index : {72, 100, 1862, 5000, -1}) {
    e->setParameter(e, index, 1.0f);
    EXPECT_EQ(e->getParameter(e, index), 0.0f) << index;
    EXPECT_EQ(textOf(e, vst::effGetParamName, index), "") << index;
    EXPECT_EQ(textOf(e, vst::effGetParamDisplay, index), "") << index;
  }
}

// The test does not free the data: the pointer handed out belongs to the plug-in. The size must
// not depend on how many slots are in use, since a fresh instance already gives the full block.
TEST_F(ControlEffect, ChunkIsTheFramedFixedStateBlock) {
  void* data = nullptr;
  const vst::intptr size = dispatch(e, vst::effGetChunk, 0, 0, &data);
  // Fatal, because the copy below reads 24 bytes from the block.
  ASSERT_EQ(size, 50104);
  ASSERT_NE(data, nullptr);
  std::int32_t words[6];
  // Copied rather than read through a cast pointer, which would depend on the alignment of the
  // block.
  std::memcpy(words, data, sizeof(words));
  EXPECT_EQ(words[0], 1);
  // The total size, header included. It must equal the size returned to the host and is repeated
  // in word 5.
  EXPECT_EQ(words[1], 50104);
  EXPECT_EQ(words[2], vst::fourCC('L', 'm', 'C', 't'));
  EXPECT_EQ(words[3], 0x10102);
  EXPECT_EQ(words[5], 50104);
}

// The two answers have to agree: a plug-in that denies "bypass" must also refuse the call itself.
TEST_F(ControlEffect, HasNoBypassSupportAndSetBypassChangesNothing) {
  EXPECT_EQ(dispatch(e, vst::effCanDo, 0, 0, const_cast<char*>("bypass")), 0);
  EXPECT_EQ(dispatch(e, vst::effSetBypass, 0, 1), 0);
}

// Saves a fresh instance, then offers variations of that chunk: the reversed byte order is
// accepted; a wrong size, a null pointer and a newer version are refused.
TEST(ClientEffect, SavesItsNumberInAFramedChunkAndRestoresEitherByteOrder) {
  fwtest::host().reset();
  vst::AEffect* e = framework::createEffect(fwtest::hostCallback, clientIdentity(),
                                            modulePath("LumoClient").c_str());
  ASSERT_NE(e, nullptr);
  void* data = nullptr;
  ASSERT_EQ(dispatch(e, vst::effGetChunk, 0, 0, &data), 4116);
  // A copy of our own, so the variations below do not depend on how long the plug-in keeps its
  // block.
  std::vector<std::uint8_t> saved(static_cast<std::uint8_t*>(data),
                                  static_cast<std::uint8_t*>(data) + 4116);
  std::int32_t words[5];
  std::memcpy(words, saved.data(), sizeof(words));
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], 4116);
  EXPECT_EQ(words[2], vst::fourCC('L', 'u', 'm', 'o'));
  EXPECT_EQ(words[3], 0x10102);
  EXPECT_EQ(words[4], 0);

  // Reverses the bytes within each 4-byte word, so 01 00 00 00 becomes 00 00 00 01. The size of
  // 4116 is a multiple of 4, so i + 3 stays inside the vector.
  std::vector<std::uint8_t> reversed = saved;
  for (std::size_t i = 0; i < reversed.size(); i += 4)
    std::swap(reversed[i], reversed[i + 3]), std::swap(reversed[i + 1], reversed[i + 2]);
  EXPECT_EQ(dispatch(e, vst::effSetChunk, 0, 4116, reversed.data()), 1);
  // One byte short. The size must match exactly, even though the header in the data is valid.
  EXPECT_EQ(dispatch(e, vst::effSetChunk, 0, 4115, saved.data()), 0);
  EXPECT_EQ(dispatch(e, vst::effSetChunk, 0, 4116, nullptr), 0);
  // A size beyond 32 bits (64-bit hosts) or a negative one is no chunk, whatever its low bits.
  const vst::intptr huge = sizeof(vst::intptr) > 4
                               ? static_cast<vst::intptr>((static_cast<long long>(1) << 40) + 4116)
                               : static_cast<vst::intptr>(-4116);
  EXPECT_EQ(dispatch(e, vst::effSetChunk, 0, huge, saved.data()), 0);
  // Byte 12 is the start of word 3, which holds 0x10102 in the saved chunk. The changed value is
  // one higher and everything else stays valid, so the version alone causes the refusal.
  std::vector<std::uint8_t> newer = saved;
  const std::int32_t version = 0x10103;
  std::memcpy(newer.data() + 12, &version, 4);
  EXPECT_EQ(dispatch(e, vst::effSetChunk, 0, 4116, newer.data()), 0);
  fwtest::closeEffect(e);
}

// ---- capabilities

struct CanDoCase {
  bool bypass;
  bool midi;
  const char* text;
  vst::intptr answer;
};

// Each row builds an instance with its own configuration and asks one question. The match is
// exact: other case, a trailing blank or a mere beginning such as "receiveVstMidi" gets 0 even
// when the feature is on.
TEST(CanDo, AnswersOnlyTheExactTextsItsConfigurationSupports) {
  const CanDoCase cases[] = {
      {true, false, "bypass", 1},
      {false, false, "bypass", 0},
      {true, true, "Bypass", 0},
      {true, true, "bypass ", 0},
      {false, true, "receiveVstEvents", 1},
      {false, true, "receiveVstMidiEvent", 1},
      {false, false, "receiveVstEvents", 0},
      {true, false, "receiveVstMidiEvent", 0},
      {true, true, "receiveVstMidi", 0},
      {true, true, "sendVstEvents", 0},
      {true, true, "sizeWindow", 0},
      {true, true, "", 0},
  };
  for (const CanDoCase& c : cases) {
    framework::PluginIdentity id = fwtest::testIdentity();
    // Statics, because a lambda that captures locals does not convert to a plain function pointer.
    // They must be set before createEffect(), which calls the factory.
    static bool sBypass, sMidi;
    sBypass = c.bypass;
    sMidi = c.midi;
    id.createPlugin = [](int, int) -> CPluginBase* {
      fwtest::CTestPlugin::Options o;
      o.config.canBypass = sBypass;
      o.config.receivesMidi = sMidi;
      return new fwtest::CTestPlugin(o);
    };
    vst::AEffect* e = framework::createEffect(fwtest::hostCallback, id, "TestFx.dll");
    ASSERT_NE(e, nullptr);
    // The dispatcher's pointer argument is not const, so the literal needs the cast.
    EXPECT_EQ(dispatch(e, vst::effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer)
        << c.bypass << c.midi << " '" << c.text << "'";
    fwtest::closeEffect(e);
  }
}

// ---- adapter behaviour with a plug-in object and editor view of our own

class RecordingView : public CEditorView {
 public:
  void getSize(int* w, int* h) override {
    *w = 300;
    *h = 200;
  }
  // Assigns and returns true in one step. The parent is ignored, so a test can pass any address
  // for it.
  bool open(void*, int, int) override { return open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void parameterChanged(int index, float value) override { changes.push_back({index, value}); }
  // Index and value of each parameterChanged() call, oldest first. Tests clear it to drop the
  // changes made while preparing.
  std::vector<std::pair<int, float>> changes;
  bool open_ = false;
};

// A test sets sOptions if it needs to, then calls make(), then uses e, adapter and plugin, which
// are three views of the same instance. SetUp does not build it, because the options and the
// editor differ between tests.
class AdapterTest : public ::testing::Test {
 protected:
  // Set by the editor factory while make() runs. Static, because the factory captures nothing and
  // has no other way to hand the view to the test.
  static RecordingView* sView;
  // Read by the plug-in factory during make(), so later changes do not reach an instance that
  // already exists.
  static fwtest::CTestPlugin::Options sOptions;

  void SetUp() override {
    fwtest::host().reset();
    // The view of an earlier test must not stay reachable through this pointer.
    sView = nullptr;
  }
  void make(bool withEditor = true) {
    framework::PluginIdentity id = fwtest::testIdentity();
    id.createPlugin = [](int, int) -> CPluginBase* { return new fwtest::CTestPlugin(sOptions); };
    if (withEditor)
      id.createEditor = [](PluginVST*, CPluginBase*, void*, int, int) -> CEditorView* {
        return sView = new RecordingView;
      };
    e = framework::createEffect(fwtest::hostCallback, id, "TestFx.dll");
    ASSERT_NE(e, nullptr);
    // Goes from the C record back to the C++ object. The static casts hold because createEffect()
    // builds a PluginVST and the factory above a CTestPlugin.
    adapter = static_cast<PluginVST*>(vst::CVstEffect::fromAeffect(e));
    plugin = static_cast<fwtest::CTestPlugin*>(adapter->getPlugin());
  }
  void TearDown() override {
    fwtest::closeEffect(e);
    // Options outlive the fixture object, so they are put back here; otherwise one test's
    // configuration would carry over into the next.
    sOptions = fwtest::CTestPlugin::Options{};
  }
  // The record stands for the whole instance. The two pointers below are borrowed from it and must
  // not be used once it is closed.
  vst::AEffect* e = nullptr;
  PluginVST* adapter = nullptr;
  fwtest::CTestPlugin* plugin = nullptr;
};
RecordingView* AdapterTest::sView = nullptr;
fwtest::CTestPlugin::Options AdapterTest::sOptions;

// The host passes the address of a pointer and gets a rectangle back. The view's width of 300
// becomes right and its height of 200 becomes bottom, with the origin at 0.
TEST_F(AdapterTest, EditorReportsItsSizeAndOpensThroughTheWrapper) {
  make();
  EXPECT_NE(e->flags & vst::kFlagHasEditor, 0);
  vst::ERect* rect = nullptr;
  EXPECT_EQ(dispatch(e, vst::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 200);
  EXPECT_EQ(rect->right, 300);
  // The address only stands in for a parent window; RecordingView does not look at it.
  int parent = 0;
  EXPECT_EQ(dispatch(e, vst::effEditOpen, 0, 0, &parent), 1);
  EXPECT_TRUE(sView->isOpen());
  dispatch(e, vst::effEditClose);
  EXPECT_FALSE(sView->isOpen());
}

// The first write must arrive in the plug-in object and in the view. After the flags are cleared
// the same call must change neither, so the value stays 0.25 and the log keeps one entry.
TEST_F(AdapterTest, HostParameterChangesReachTheEditorUnlessDisabled) {
  make();
  e->setParameter(e, 2, 0.25f);
  EXPECT_FLOAT_EQ(plugin->getParameter(2, false), 0.25f);
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(sView->changes.size(), 1u);
  EXPECT_EQ(sView->changes[0].first, 2);
  plugin->setParameterFlags(2, 0);  // neither enabled nor automatable
  e->setParameter(e, 2, 0.75f);
  EXPECT_FLOAT_EQ(plugin->getParameter(2, false), 0.25f);
  EXPECT_EQ(sView->changes.size(), 1u);
}

// Parameter 1 is moved to 0.4 first, so its return to 0.0 shows that the program was applied and
// not just the current values repeated.
TEST_F(AdapterTest, ProgramChangeRefreshesEveryParameterInTheEditor) {
  make();
  e->setParameter(e, 1, 0.4f);
  // Drops the entry from the write above, leaving the four entries of the program change.
  sView->changes.clear();
  dispatch(e, vst::effSetProgram, 0, 0);
  ASSERT_EQ(sView->changes.size(), 4u);
  // The one program holds 1.0 for parameter 0 and nothing for the rest.
  EXPECT_EQ(sView->changes[0], (std::pair<int, float>{0, 1.0f}));
  EXPECT_EQ(sView->changes[1], (std::pair<int, float>{1, 0.0f}));
  EXPECT_EQ(dispatch(e, vst::effGetProgram), 0);
}

// Parameter 1 is stored and reported, parameter 3 is stored without a report, and parameter 5 is
// not reported. One automation call in total is therefore right.
TEST_F(AdapterTest, EditorChangesOfAutomatableParametersAreReportedToTheHost) {
  make();
  plugin->setParameterFlags(3, 1);  // enabled, not automatable
  adapter->setParameterFromEditor(1, 0.5f);
  adapter->setParameterFromEditor(3, 0.6f);
  adapter->setParameterFromEditor(5, 0.7f);  // beyond the host parameters: never automation
  ASSERT_EQ(fwtest::host().automateCount, 1);
  EXPECT_EQ(fwtest::host().automateIndex[0], 1);
  EXPECT_FLOAT_EQ(fwtest::host().automateValue[0], 0.5f);
  EXPECT_FLOAT_EQ(plugin->getParameter(1, false), 0.5f);
  EXPECT_FLOAT_EQ(plugin->getParameter(3, false), 0.6f);
}

// The host turn may size delay lines and wait for a row to be free. It ran on parameter texts
// asked from any thread, and inside a redraw that the host made from within our own report of
// an edit, where a row may be held by the call below.
TEST_F(AdapterTest, HostTurnRunsOnlyInTheUserInterfaceThreadsOwnCalls) {
  make();
  // Later counts are compared with this one, since construction may already have run host turns.
  const int start = plugin->hostTurns.load();
  char text[vst::kTextScratch] = {};
  e->dispatcher(e, vst::effGetParamDisplay, 0, 0, text, 0.0f);
  EXPECT_EQ(plugin->hostTurns.load(), start + 1);
  // Joined at once, so the calls come from another thread but do not overlap with the test's own.
  // The thread uses its own text buffer.
  std::thread([&] {
    char other[vst::kTextScratch] = {};
    e->dispatcher(e, vst::effGetParamDisplay, 0, 0, other, 0.0f);
    e->dispatcher(e, vst::effGetProgram, 0, 0, nullptr, 0.0f);
  }).join();
  EXPECT_EQ(plugin->hostTurns.load(), start + 1) << "another thread";
  // Makes the host double call back into the plug-in while it handles our automation report, which
  // nests a dispatcher call inside our own.
  fwtest::host().redrawOnAutomate = true;
  adapter->setParameterFromEditor(1, 0.5f);
  // Shows that the report really reached the host; without it an unchanged turn count would prove
  // nothing.
  ASSERT_EQ(fwtest::host().automateCount, 1);
  EXPECT_EQ(plugin->hostTurns.load(), start + 1) << "inside our own call";
  // A host that idles the editor on another thread makes that its user-interface thread.
  std::thread([&] { e->dispatcher(e, vst::effEditIdle, 0, 0, nullptr, 0.0f); }).join();
  EXPECT_EQ(plugin->hostTurns.load(), start + 2);
  // The user-interface role has moved to the idling thread, so the same call that counted at the
  // start no longer does.
  e->dispatcher(e, vst::effGetParamDisplay, 0, 0, text, 0.0f);
  EXPECT_EQ(plugin->hostTurns.load(), start + 2);
}

// Going from off to on is where the host learns of a change. The first resume reports once, a
// second off and on without a change adds nothing, and the new latency of 128 brings the count to
// 2.
TEST_F(AdapterTest, ResumeReportsAChangedLatencyOnce) {
  make(false);
  EXPECT_EQ(e->flags & vst::kFlagHasEditor, 0);
  dispatch(e, vst::effMainsChanged, 0, 1);  // the mark set at construction
  EXPECT_EQ(fwtest::host().ioChanged, 1);
  dispatch(e, vst::effMainsChanged, 0, 0);
  dispatch(e, vst::effMainsChanged, 0, 1);
  EXPECT_EQ(fwtest::host().ioChanged, 1);
  plugin->setLatency(128);
  dispatch(e, vst::effMainsChanged, 0, 0);
  dispatch(e, vst::effMainsChanged, 0, 1);
  EXPECT_EQ(fwtest::host().ioChanged, 2);
  // The host reads the latency from the record, so the field must be updated along with the
  // notification.
  EXPECT_EQ(e->initialDelay, 128);
}

// The default of 44100 holds until the host sets a rate. Afterwards the adapter and the plug-in
// object must agree; 96000 is exact in a float, so plain equality works.
TEST_F(AdapterTest, SampleRateAndBlockSizeReachThePluginObject) {
  make(false);
  EXPECT_EQ(plugin->getSampleRate(), 44100.0);
  dispatch(e, vst::effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(plugin->getSampleRate(), 96000.0);
  EXPECT_EQ(adapter->getSampleRate(), 96000.0f);
}

TEST_F(AdapterTest, BypassIsTakenOnlyWhenSupported) {
  // Must come before make(), which builds the plug-in object from these options.
  sOptions.config.canBypass = 1;
  make(false);
  // The answer 1 says that the call was taken, not that bypass is on; switching it off below also
  // returns 1.
  EXPECT_EQ(dispatch(e, vst::effSetBypass, 0, 1), 1);
  EXPECT_TRUE(plugin->bypass());
  EXPECT_EQ(dispatch(e, vst::effSetBypass, 0, 0), 1);
  EXPECT_FALSE(plugin->bypass());
}

// Sets several options at once and checks that each reaches its own flag. The tail works in
// reverse: having one means that kFlagNoSoundInStop stays clear.
TEST_F(AdapterTest, ConfigurationBytesBecomeFlagsAndCategory) {
  sOptions.config.isInstrument = 1;
  sOptions.config.chunks = 0;
  sOptions.config.hasTail = 1;
  sOptions.config.doublePrecision = 1;
  make(false);
  EXPECT_NE(e->flags & vst::kFlagIsSynth, 0);
  EXPECT_EQ(e->flags & vst::kFlagProgramChunks, 0);
  EXPECT_EQ(e->flags & vst::kFlagNoSoundInStop, 0);
  EXPECT_NE(e->flags & vst::kFlagCanDoubleReplacing, 0);
  EXPECT_EQ(dispatch(e, vst::effGetPlugCategory), vst::kCategorySynth);
}

TEST_F(AdapterTest, LongProgramNamesAreCutToTheHostsBuffer) {
  make(false);
  // A writable array, since the dispatcher takes a pointer that is not const.
  char name[] = "A program name far longer than twenty-four characters";
  dispatch(e, vst::effSetProgramName, 0, 0, name);
  char text[vst::kTextScratch];
  // Filled with 'x' so that a missing terminator would show up as extra characters.
  std::memset(text, 'x', sizeof(text));
  dispatch(e, vst::effGetProgramName, 0, 0, text);
  // 23 characters plus the terminator make 24 bytes. The indexed request below must cut at the
  // same place.
  EXPECT_STREQ(text, "A program name far long");
  EXPECT_EQ(dispatch(e, vst::effGetProgramNameIndexed, 0, 0, text), 1);
  EXPECT_EQ(std::strlen(text), 23u);
}

}  // namespace
