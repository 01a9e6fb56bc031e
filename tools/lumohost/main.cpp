// lumohost: the command-line host. It renders sessions (session.h), runs one plug-in over a WAV
// file, describes a plug-in, and captures editors to PNG files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tools/hostkit/hostkit.h"
#include "tools/lumohost/editor_pages.h"
#include "tools/lumohost/render.h"
#include "tools/lumohost/session.h"
#include "tools/lumohost/shared_session.h"

namespace {

// Kept by hand beside the verb checks in main and the option loops in process and shared. Nothing
// derives one from the other, so a new verb or option needs its text here as well.
const char kUsage[] =
    "usage: lumohost render SESSION\n"
    "       lumohost process PLUGIN IN.wav OUT.wav [--block N] [--param INDEX=VALUE]...\n"
    "                [--program N] [--format float|pcm16|pcm24]\n"
    "       lumohost info PLUGIN\n"
    "       lumohost capture PLUGIN OUT.png\n"
    "       lumohost capture --all DIR   every page of the Control's editor (rows loaded and\n"
    "                linked), a 17th Control's page and the Client's editor, as PNGs in DIR\n"
    "       lumohost shared [--restore] [--out DIR] [--plugin PLUGIN] [--in WAV]... [--seconds S]\n"
    "                one Control and two Clients: row 1 (the plug-in given, else fx_gain) on\n"
    "                track 1, row 2 (fx_delay) on track 2; saved to DIR, or played from there\n"
    "       lumohost many PLUGIN N   opens N instances in one process and lists their numbers\n"
    "A bare PLUGIN name is a library built beside lumohost.\n";

// Status 2 marks a command line that was not accepted, while failed() gives 1 for work that was
// tried and did not succeed, so a script can tell the two apart.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int failed(const std::string& error) {
  std::fprintf(stderr, "lumohost: %s\n", error.c_str());
  return 1;
}

// Call this only after renderToFiles has succeeded: the "wrote" lines repeat the session's planned
// outputs and check nothing on disk. Frames and rate come from the result because an input WAV can
// set both.
void report(const lumohost::Session& session, const lumohost::RenderResult& result) {
  std::printf("%d frames at %d Hz in blocks of %d\n", result.frames, result.sampleRate,
              session.blockSize);
  for (const auto& plugin : result.plugins)
    std::printf("  %s: %s (%d in, %d out), latency %d, %d automation calls\n", plugin.track.c_str(),
                plugin.name.c_str(), plugin.inputs, plugin.outputs, plugin.latency,
                plugin.automation);
  for (const auto& track : session.tracks) std::printf("  wrote %s\n", track.output.c_str());
}

int render(const std::string& path) {
  lumohost::Session session;
  lumohost::RenderResult result;
  std::string error;
  // The || stops at the first failure, so nothing is rendered from a session that did not load,
  // and error holds the message of the step that failed.
  if (!lumohost::loadSession(path, &session, &error) ||
      !lumohost::renderToFiles(session, &result, &error))
    return failed(error);
  report(session, result);
  return 0;
}

// Builds in memory what a session file would describe: one input WAV and one track with one
// plug-in. Plug-in, input and output are taken by position, so options may come only after these
// three.
int process(const std::vector<std::string>& args) {
  if (args.size() < 3) return usage();
  lumohost::Session session;
  session.input.kind = lumohost::InputPlan::Kind::kFile;
  session.input.path = args[1];
  lumohost::TrackPlan track{"main", {}, args[2]};
  lumohost::PluginPlan plugin;
  plugin.path = lumohost::resolvePlugin(args[0], "");
  // The default comes first; a --format option adds its own line after this one.
  std::string text = "format float\n";
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    // An option that stands last without its value matches none of the branches below and ends in
    // usage().
    const bool hasValue = i + 1 < args.size();
    if (option == "--block" && hasValue) {
      text += "block " + args[++i] + "\n";
    } else if (option == "--format" && hasValue) {
      text += "format " + args[++i] + "\n";
    } else if (option == "--program" && hasValue) {
      plugin.program = std::atoi(args[++i].c_str());
    } else if (option == "--param" && hasValue) {
      std::string pair = args[++i];
      std::size_t equals = pair.find('=');
      if (equals == std::string::npos) return usage();
      // The time of -1 puts the value in force before the plug-in starts: the renderer sets
      // parameters with negative times at once and queues the others. "--param 3=0.5" becomes
      // {-1.0, 3, 0.5f}.
      plugin.params.push_back({-1.0, std::atoi(pair.substr(0, equals).c_str()),
                               static_cast<float>(std::atof(pair.substr(equals + 1).c_str()))});
    } else {
      return usage();
    }
  }
  // Block and format go through the session parser, which checks them.
  lumohost::Session options;
  std::string error;
  // The track and output lines go in for the parser only; options is not rendered, so no file
  // named x is written. On failure the message loses its first word, up to the first space; with
  // no space, npos + 1 wraps to 0 and the whole text stays.
  if (!lumohost::parseSession(text + "track main\noutput x\n", "", &options, &error))
    return failed("option: " + error.substr(error.find(' ') + 1));
  session.blockSize = options.blockSize;
  session.format = options.format;
  // Both push_back calls copy, so the plug-in must be complete before it joins the chain, and the
  // chain before the track joins the session.
  track.chain.push_back(plugin);
  session.tracks.push_back(track);
  lumohost::RenderResult result;
  if (!lumohost::renderToFiles(session, &result, &error)) return failed(error);
  report(session, result);
  return 0;
}

int info(const std::string& name) {
  std::string error;
  auto plugin = hostkit::load(lumohost::resolvePlugin(name, ""), &error);
  if (!plugin) return failed(error);
  plugin->start();
  vst::AEffect* effect = plugin->effect();
  std::printf("file     %s\n", plugin->path().c_str());
  std::printf("name     %s\n", plugin->effectName().c_str());
  std::printf("product  %s\n", plugin->productString().c_str());
  std::printf("vendor   %s (version %d)\n", plugin->vendorString().c_str(),
              plugin->vendorVersion());
  std::printf("id       %s, version %d, flags 0x%x\n", plugin->uniqueIdText().c_str(),
              static_cast<int>(effect->version), static_cast<unsigned>(effect->flags));
  std::printf("audio    %d in, %d out, latency %d\n", static_cast<int>(effect->numInputs),
              static_cast<int>(effect->numOutputs), static_cast<int>(effect->initialDelay));
  std::printf("programs %d, current \"%s\"\n", static_cast<int>(effect->numPrograms),
              plugin->programName().c_str());
  std::printf("params   %d\n", static_cast<int>(effect->numParams));
  // Parameter numbers are printed from 0, the same index that process takes in --param
  // INDEX=VALUE.
  for (int i = 0; i < effect->numParams; ++i)
    std::printf("  %3d %-24s %s %s\n", i, plugin->paramName(i).c_str(),
                plugin->paramDisplay(i).c_str(), plugin->paramLabel(i).c_str());
  return 0;
}

int capture(const std::string& name, const std::string& png) {
  std::string error;
  auto plugin = hostkit::load(lumohost::resolvePlugin(name, ""), &error);
  if (!plugin) return failed(error);
  plugin->start();
  if (!plugin->captureEditor(png))
    return failed("no editor captured (the plug-in has none, or it did not open)");
  std::printf("wrote %s\n", png.c_str());
  return 0;
}

int captureAll(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);  // a folder that cannot be made fails below
  std::vector<std::string> written;
  std::string error;
  const bool done = lumohost::captureEditorPages(folder, &written, &error);
  // The list is printed before the outcome is looked at, so a run that stops halfway still names
  // the pictures it made.
  for (const std::string& file : written) std::printf("wrote %s\n", file.c_str());
  return done ? 0 : failed(error);
}

int shared(const std::vector<std::string>& args) {
  lumohost::SharedSessionOptions options;
  options.folder = ".";
  std::string rowOne = "fx_gain";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--restore") {
      options.restore = true;
    } else if (args[i] == "--out" && hasValue) {
      options.folder = args[++i];
    } else if (args[i] == "--plugin" && hasValue) {
      rowOne = args[++i];
    } else if (args[i] == "--in" && hasValue) {
      options.inputs.push_back(args[++i]);
    } else if (args[i] == "--seconds" && hasValue) {
      options.seconds = std::atof(args[++i].c_str());
      // Written as a negated range so that NaN, which fails every comparison, is turned away too.
      // Text that is no number reads as 0 and is refused the same way.
      if (!(options.seconds > 0.0 && options.seconds <= 600.0)) return usage();
    } else {
      return usage();
    }
  }
  // Resolved after the loop, so --plugin counts wherever it stands among the options, and the last
  // one given wins.
  options.rowPlugins = {lumohost::resolvePlugin(rowOne, ""),
                        lumohost::resolvePlugin("fx_delay", "")};
  std::vector<lumohost::TrackReport> tracks;
  std::string error;
  if (!lumohost::runSharedSession(options, &tracks, &error)) return failed(error);
  std::fputs(lumohost::formatReport(tracks, options.restore).c_str(), stdout);
  if (!options.restore) return 0;
  std::vector<std::uint8_t> first, again;
  // A file that cannot be read counts as a difference. If the first read fails the second is not
  // tried, and the line below then reports 0 bytes.
  const bool sameState =
      lumohost::readBytes(options.folder + "/session-control.bin", &first, &error) &&
      lumohost::readBytes(options.folder + "/session-control-again.bin", &again, &error) &&
      first == again;
  std::printf("Control state saved again after the restore: %s (%zu bytes)\n",
              sameState ? "identical" : "DIFFERENT", again.size());
  bool same = sameState;
  // Any value other than 1 fails the run. After a restore, status 0 therefore needs both an
  // identical Control state and a match on each track.
  for (const auto& t : tracks) same = same && t.sameAsFirst == 1;
  return same ? 0 : 1;
}

// The number each instance took: word 4 of its chunk (Client) or offset 16 (Control); an
// instance that found no room gives no chunk.
int many(const std::string& name, int count) {
  // A count that is no number reads as 0 from atoi and ends here as well.
  if (count < 1 || count > 1024) return usage();
  // Holds every instance open until the function returns; if each were closed after its turn, the
  // next could find its place free again and the numbers would say nothing about a full process.
  std::vector<std::unique_ptr<hostkit::CPlugin>> plugins;
  std::string error;
  for (int i = 0; i < count; ++i) {
    auto plugin = hostkit::load(lumohost::resolvePlugin(name, ""), &error);
    if (!plugin) return failed(error);
    plugin->start();
    std::vector<std::uint8_t> chunk = plugin->getChunk();
    // The number occupies bytes 16 to 19, so 20 bytes is the least that can hold it.
    if (chunk.size() >= 20) {
      std::int32_t number = 0;
      // Copied bytewise because the chunk promises no alignment for a 32-bit read. The stored
      // number counts from 0: a stored 4 is printed as 5.
      std::memcpy(&number, chunk.data() + 16, 4);
      std::printf("%4d  %s  number %d\n", i + 1, plugin->effectName().c_str(), number + 1);
    } else {
      std::printf("%4d  %s  no room: passes its audio through\n", i + 1,
                  plugin->effectName().c_str());
    }
    // The move leaves plugin empty, so it comes after the last use of its name.
    plugins.push_back(std::move(plugin));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With argc at 0 the range is empty and begins at argv itself, so the program name is skipped
  // only when there is one.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) return usage();
  const std::string verb = args[0];
  // The verb is dropped, so each handler finds its own first argument at index 0.
  args.erase(args.begin());
  if (verb == "render" && args.size() == 1) return render(args[0]);
  if (verb == "process") return process(args);
  if (verb == "info" && args.size() == 1) return info(args[0]);
  // Must stand before the plain capture, which also takes two arguments and would treat --all as a
  // plug-in name.
  if (verb == "capture" && args.size() == 2 && args[0] == "--all") return captureAll(args[1]);
  if (verb == "capture" && args.size() == 2) return capture(args[0], args[1]);
  if (verb == "shared") return shared(args);
  if (verb == "many" && args.size() == 2) return many(args[0], std::atoi(args[1].c_str()));
  return usage();
}
