// LumoControl and LumoClient as a host meets them: loaded from their files through the host
// kit, under the names users give them, and driven through whole sessions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/version.h"
#include "platform/library.h"
#include "tools/hostkit/hostkit.h"
#include "vst/aeffect.h"

namespace fs = std::filesystem;

namespace {

// These filesystem calls throw on failure, so a copy that cannot be made ends the test there.
void copyFile(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  // Removed first: overwriting in place is not reliable with every runtime's copy.
  fs::remove(to);
  fs::copy_file(from, to);
}

// A copy of a deliverable under another file name, in a folder of this test's own, with the hub
// library beside it as an installation has it (withHub false: without).
std::string copyAs(const std::string& deliverable, const std::string& relativeName,
                   const char* folder = "framework-names", bool withHub = true) {
  // The relative name may hold a folder: "LumoControl_8in_8out/LumoControl" puts the copy in a
  // subfolder of the test's folder.
  const fs::path target =
      fs::path(hostkit::binDir()) / folder / (relativeName + platform::libraryExtension());
  copyFile(hostkit::libraryPath(deliverable), target);
  // Taken from the copy's own parent, so the hub lands beside the plug-in even when the name adds
  // a subfolder. Without the hub, one left there by an earlier run is removed; removing a file
  // that does not exist is no error.
  const fs::path hub =
      target.parent_path() / (std::string("LumoSys") + platform::libraryExtension());
  if (withHub)
    copyFile(hostkit::libraryPath("LumoSys"), hub);
  else
    fs::remove(hub);
  return target.string();
}

// A null value removes the variable; on Windows an empty string given to _putenv_s does the same.
void setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// A file that cannot be opened gives no lines, so a comparison with expected lines fails cleanly.
// Line ends are stripped by hand because the file is read as binary, which makes CRLF and LF logs
// compare equal. A line longer than 2047 characters comes back in pieces.
std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(file.string().c_str(), "rb");
  if (!f) return lines;
  char line[2048];
  while (std::fgets(line, sizeof(line), f)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  std::fclose(f);
  return lines;
}

// One file name to load a deliverable under, and the identity the host must then see. The name and
// the channel counts expected depend on that file name.
struct IdentityCase {
  const char* deliverable;
  const char* fileName;  // relative, without extension
  const char* name;
  const char* uniqueId;
  int inputs;
  int outputs;
  int params;
};

class DeliverableLoadedByAHost : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(DeliverableLoadedByAHost, ShowsItsIdentityParametersAndProgram) {
  const IdentityCase& c = GetParam();
  std::string error;
  auto plugin = hostkit::load(copyAs(c.deliverable, c.fileName), &error);
  ASSERT_TRUE(plugin) << error;
  vst::AEffect* e = plugin->effect();
  EXPECT_EQ(plugin->effectName(), c.name);
  EXPECT_EQ(plugin->productString(), c.name);
  EXPECT_EQ(plugin->vendorString(), "Korvane");
  EXPECT_EQ(plugin->vendorVersion(), framework::kVendorVersion);
  EXPECT_EQ(plugin->uniqueIdText(), c.uniqueId);
  EXPECT_EQ(e->numInputs, c.inputs);
  EXPECT_EQ(e->numOutputs, c.outputs);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(plugin->programName(), "default");
  // With a single program, index 0 has a name and index 1 must be reported as not found through
  // ok.
  bool ok = true;
  EXPECT_EQ(plugin->programNameIndexed(0, &ok), "default");
  EXPECT_TRUE(ok);
  plugin->programNameIndexed(1, &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(e->numParams, c.params);
  // The first eight are bypasses, the rest eight per P group: 0 is Bypass01, 7 is Bypass08, 8 is
  // P01_S01, 16 is P02_S01 and 71 is P08_S08. A Client has no parameters, so the loop does not run
  // for it.
  for (int i = 0; i < c.params; ++i) {
    const std::string expected =
        i < 8 ? "Bypass0" + std::to_string(i + 1)
              : "P0" + std::to_string((i - 8) / 8 + 1) + "_S0" + std::to_string((i - 8) % 8 + 1);
    EXPECT_EQ(plugin->paramName(i), expected);
  }
  EXPECT_EQ(plugin->canDo("receiveVstEvents"), 1);
  EXPECT_EQ(plugin->canDo("bypass"), 0);
  EXPECT_NE(e->flags & vst::kFlagHasEditor, 0);  // Windows and X11 hosts alike
}

// A plain file name gives 2in_2out. Counts in a folder's name do not matter, and a prefix such as
// Track_ is left out of the effect name. The 1in_1out cases expect a different unique ID from the
// other layouts of the same deliverable.
INSTANTIATE_TEST_SUITE_P(
    FileNames, DeliverableLoadedByAHost,
    ::testing::Values(
        IdentityCase{"LumoControl", "LumoControl", "LumoControl_2in_2out", "632u", 2, 2, 72},
        IdentityCase{"LumoControl", "LumoControl_1in_1out", "LumoControl_1in_1out", "z656", 1, 1,
                     72},
        IdentityCase{"LumoControl", "LumoControl_4in_6out", "LumoControl_4in_6out", "632u", 4, 6,
                     72},
        IdentityCase{"LumoControl", "LumoControl_8in_8out/LumoControl", "LumoControl_2in_2out",
                     "632u", 2, 2, 72},
        IdentityCase{"LumoClient", "LumoClient", "LumoClient_2in_2out", "f184", 2, 2, 0},
        IdentityCase{"LumoClient", "LumoClient_1in_1out", "LumoClient_1in_1out", "y46e", 1, 1, 0},
        IdentityCase{"LumoClient", "Track_LumoClient_1in_2out", "LumoClient_1in_2out", "f184", 1, 2,
                     0}));

// Each input channel holds its own constant, 0.1 times its number from 1, and outputs start at
// 9.0, so a sample left unwritten or taken from another channel shows. The pointer lists refer to
// this object's own vectors; a copy would still point into the source.
struct Buffers {
  Buffers(int channels, int frames) {
    for (int c = 0; c < channels; ++c) {
      in.emplace_back(static_cast<std::size_t>(frames), 0.1f * static_cast<float>(c + 1));
      out.emplace_back(static_cast<std::size_t>(frames), 9.0f);
    }
    for (auto& v : in) ins.push_back(v.data());
    for (auto& v : out) outs.push_back(v.data());
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> ins, outs;
};

// Alternates note-on and note-off for key 60. Offsets step by 37 and wrap at spread, so they are
// not sorted: with 512, event 13 is at 481 and event 14 at 6. The spread must not be 0.
std::vector<vst::VstMidiEvent> notes(int count, int spread) {
  std::vector<vst::VstMidiEvent> events(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    vst::VstMidiEvent& m = events[static_cast<std::size_t>(i)];
    m = vst::VstMidiEvent{};
    m.type = vst::kVstMidiType;
    m.byteSize = sizeof(m);
    m.deltaFrames = (i * 37) % spread;
    m.midiData[0] = static_cast<char>(i % 2 ? 0x80 : 0x90);
    m.midiData[1] = 60;
    m.midiData[2] = 100;
  }
  return events;
}

class HostSession : public ::testing::TestWithParam<const char*> {};

// The whole round a host makes, with suspend and resume arriving on the user-interface thread
// while the audio thread keeps processing blocks with events.
TEST_P(HostSession, PassesAudioThroughWhileSuspendAndResumeRaceTheBlocks) {
  std::string error;
  hostkit::HostSettings settings;
  settings.blockSize = 512;
  auto plugin = hostkit::load(hostkit::libraryPath(GetParam()), &error, settings);
  ASSERT_TRUE(plugin) << error;
  plugin->start();
  EXPECT_GE(plugin->record().wantMidi.load(), 1);
  const int channels = plugin->effect()->numOutputs;

  // The host announced 512 frames, so this covers a single frame, the announced size and blocks
  // far beyond it.
  for (int frames : {1, 512, 4096, 65536}) {
    Buffers b(channels, frames);
    EXPECT_EQ(plugin->processEvents(notes(frames < 512 ? 2 : 300, frames)), 1);
    plugin->process(b.ins.data(), b.outs.data(), frames);
    // Comparing the last sample shows that the whole length was written, since the input is
    // constant and the output began at 9.0.
    for (int c = 0; c < channels; ++c) EXPECT_EQ(b.out[c].back(), b.in[c].back()) << frames;
  }
  EXPECT_EQ(plugin->processEvents(notes(9000, 512)), 1);  // more than a block takes

  // The only state the two test threads share besides the plug-in, hence atomic.
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    Buffers b(channels, 256);
    // Offsets run up to 511 while the blocks have 256 frames, so some events lie past the end of
    // their block: event 7 is at 259.
    const auto events = notes(100, 512);
    while (!done.load()) {
      plugin->processEvents(events);
      plugin->process(b.ins.data(), b.outs.data(), 256);
      ++blocks;
    }
  });
  // Each round suspends, then resumes, so the plug-in is left running for the final block.
  for (int i = 0; i < 300; ++i) {
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
  }
  while (blocks.load() < 100) std::this_thread::yield();
  // Set only after 100 blocks have been processed, because the 300 rounds could finish before the
  // audio thread gets going. The join keeps the last block below from overlapping one on that
  // thread.
  done = true;
  audio.join();

  Buffers last(channels, 128);
  plugin->process(last.ins.data(), last.outs.data(), 128);
  EXPECT_EQ(last.out[0][0], last.in[0][0]);
  plugin->stop();
  plugin->close();
}

INSTANTIATE_TEST_SUITE_P(Deliverables, HostSession, ::testing::Values("LumoControl", "LumoClient"));

// A Client copied without the hub library tells the user so in two boxes, innermost first, and
// the host gets no instance. The boxes are logged instead of shown.
TEST(MissingHub, ClientShowsTheTwoBoxesAndTheHostGetsNoInstance) {
  // A folder of its own, since the one used by the identity tests has the hub library in it.
  const std::string path = copyAs("LumoClient", "LumoClient", "framework-nohub", false);
  const fs::path log = fs::path(hostkit::binDir()) / "framework-nohub" / "boxes.txt";
  // Boxes logged by an earlier run must not be compared with this run's.
  fs::remove(log);
  setEnvironment("LUMO_MESSAGEBOX_LOG", log.string().c_str());
  std::string error;
  auto plugin = hostkit::load(path, &error);
  // Cleared before the checks, so the setting does not carry over into later tests whatever the
  // outcome here.
  setEnvironment("LUMO_MESSAGEBOX_LOG", nullptr);
  EXPECT_FALSE(plugin);
  EXPECT_NE(error.find("returned no effect"), std::string::npos) << error;
  // Each logged line is the box's title, a tab and its text.
  EXPECT_EQ(linesOf(log),
            (std::vector<std::string>{
                "Korvane: LumoClient\tThe bundled dynamic library is missing. "
                "CPluginClient::LoadDll - Please contact Korvane technical support.",
                "Korvane: LumoClient\tUnable to initialize this instance. "
                "CPluginClient::CPluginClient - Please contact Korvane technical support."}));
}

// Covers the sizes both deliverables report for their chunks, and what a Client accepts: its own
// chunk and the same one with each 4-byte word reversed, but not one of the wrong length.
TEST(HostChunks, ClientChunkRoundTripsAndAByteReversedOneIsTaken) {
  std::string error;
  auto client = hostkit::load(hostkit::libraryPath("LumoClient"), &error);
  ASSERT_TRUE(client) << error;
  client->start();
  std::vector<std::uint8_t> chunk = client->getChunk();
  ASSERT_EQ(chunk.size(), 4116u);
  EXPECT_EQ(client->setChunk(chunk), 1);
  std::vector<std::uint8_t> reversed = chunk;
  // Bytes 01 02 03 04 become 04 03 02 01, as a machine of the other byte order would have written
  // them. The 4116 bytes are 1029 whole words, so none is left unswapped.
  for (std::size_t i = 0; i + 4 <= reversed.size(); i += 4) {
    std::swap(reversed[i], reversed[i + 3]);
    std::swap(reversed[i + 1], reversed[i + 2]);
  }
  EXPECT_EQ(client->setChunk(reversed), 1);
  // One byte short, at 4115, the chunk must be refused with 0.
  chunk.pop_back();
  EXPECT_EQ(client->setChunk(chunk), 0);

  auto control = hostkit::load(hostkit::libraryPath("LumoControl"), &error);
  ASSERT_TRUE(control) << error;
  control->start();
  const std::vector<std::uint8_t> state = control->getChunk();
  ASSERT_EQ(state.size(), 50104u);
  // The words at offsets 4 and 20 are the fixed block's size and the chunk's total. They are equal
  // here because no row hosts a plug-in, so no row blocks follow.
  std::int32_t size = 0, total = 0;
  std::memcpy(&size, state.data() + 4, 4);
  std::memcpy(&total, state.data() + 20, 4);
  EXPECT_EQ(size, 50104);
  EXPECT_EQ(total, 50104);
}

}  // namespace
