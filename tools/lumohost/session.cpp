/*
 * Turns a session's text into a Session, or into one message that carries a line number.
 * parseSession cuts comments, splits each line into words and hands them to CParser::line, which
 * writes straight into the Session it was given. Directives for a plug-in go to the last plug-in
 * of the last track, so the order of lines carries meaning. The first wrong line ends the parsing.
 * The work happens on a local Session, and the caller's is written only after the closing checks
 * pass. Paths are joined to the session's folder as they are read, so the result holds them ready
 * for use.
 */
#include "tools/lumohost/session.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/hostkit/hostkit.h"

namespace lumohost {
namespace {

constexpr double kMaxSeconds = 3600.0;

// A drive letter counts only with a slash after it: C:/a.wav is absolute, while C:a.wav is not and
// gets joined to the folder.
bool isAbsolute(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Takes the whole word or nothing: strtod stops at the first character it cannot use, so 12x
// leaves end on the x and is refused. errno is cleared first because a successful strtod does not
// reset it. isfinite turns away inf and nan, which strtod itself accepts.
bool readNumber(const std::string& word, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(word.c_str(), &end);
  if (errno != 0 || *end != 0 || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Follows the whole-word rule of readNumber, with both bounds included. Base 0 also makes a
// leading zero octal, so 010 is 8 and 08 is refused.
bool readInteger(const std::string& word, long low, long high, long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(word.c_str(), &end, 0);  // 0x90 and 144 alike
  if (errno != 0 || *end != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

class CParser {
 public:
  CParser(const std::string& folder, Session* session) : mFolder(folder), mSession(session) {}

  // Returns an empty string, or what is wrong with the line.
  std::string line(int number, const std::vector<std::string>& words) {
    // words must hold at least the verb; parseSession skips blank lines for this reason. The
    // checks below test the argument count first, so that || and && stop before arg(i) could read
    // past the end.
    const std::string& verb = words[0];
    const std::size_t args = words.size() - 1;
    auto arg = [&](std::size_t i) -> const std::string& { return words[i]; };
    double number1 = 0.0;
    long integer = 0;

    if (verb == "rate") {
      if (args != 1 || !readNumber(arg(1), &number1) || number1 < 8000 || number1 > 384000)
        return "rate takes one number from 8000 to 384000";
      mSession->sampleRate = static_cast<float>(number1);
      // Kept apart from the value because a rate of 44100 that was written down looks the same as
      // the default.
      mSession->rateGiven = true;
    } else if (verb == "block") {
      if (args != 1 || !readInteger(arg(1), 1, 65536, &integer))
        return "block takes one whole number from 1 to 65536";
      mSession->blockSize = static_cast<int>(integer);
    } else if (verb == "seconds") {
      if (args != 1 || !readNumber(arg(1), &number1) || number1 <= 0 || number1 > kMaxSeconds)
        return "seconds takes one number above 0, at most 3600";
      mSession->seconds = number1;
    } else if (verb == "format") {
      if (args == 1 && arg(1) == "float") {
        mSession->format = WavFormat::kFloat32;
      } else if (args == 1 && arg(1) == "pcm16") {
        mSession->format = WavFormat::kPcm16;
      } else if (args == 1 && arg(1) == "pcm24") {
        mSession->format = WavFormat::kPcm24;
      } else {
        return "format is float, pcm16 or pcm24";
      }
    } else if (verb == "input") {
      return input(words);
    } else if (verb == "track") {
      if (args != 1) return "track takes one name";
      mSession->tracks.push_back(TrackPlan{arg(1), {}, {}});
    } else if (verb == "output") {
      if (mSession->tracks.empty()) return "output before any track";
      if (args != 1) return "output takes one file name";
      // A second output line replaces the first one of the track, whereas each plugin line adds to
      // the chain.
      mSession->tracks.back().output = resolvePath(arg(1), mFolder);
    } else if (verb == "plugin") {
      if (mSession->tracks.empty()) return "plugin before any track";
      if (args != 1) return "plugin takes one library";
      PluginPlan plugin;
      plugin.path = resolvePlugin(arg(1), mFolder);
      plugin.line = number;
      mSession->tracks.back().chain.push_back(plugin);
    } else {
      // Whatever verb is left needs a plug-in to act on. Without one, a known verb gets a message
      // about the order of lines and any other is reported as unknown.
      PluginPlan* plugin = current();
      if (!plugin) {
        if (verb == "program" || verb == "param" || verb == "midi" || verb == "load-chunk" ||
            verb == "save-chunk")
          return verb + " before any plugin";
        return "unknown directive '" + verb + "'";
      }
      return pluginLine(plugin, words);
    }
    return {};
  }

 private:
  // Looks only at the last track, so right after a track line it returns null even if earlier
  // tracks have plug-ins. The pointer holds until the next push_back on the tracks or the chain,
  // which is why it is fetched anew for each line.
  PluginPlan* current() {
    if (mSession->tracks.empty() || mSession->tracks.back().chain.empty()) return nullptr;
    return &mSession->tracks.back().chain.back();
  }

  // Fills a fresh plan and stores it at the end, so a second input line replaces the first as a
  // whole and inherits nothing from it. channelArg is the position of the optional channel count
  // in words, with 0 for none, since words[0] is the verb. For "input sine 440 0.5 1" args is 4,
  // so words[4] is read and gives one channel.
  std::string input(const std::vector<std::string>& words) {
    InputPlan plan;
    const std::size_t args = words.size() - 1;
    if (args < 1) return "input needs a kind";
    const std::string& kind = words[1];
    std::size_t channelArg = 0;
    if (kind == "file") {
      if (args != 2) return "input file takes one file name";
      plan.kind = InputPlan::Kind::kFile;
      plan.path = resolvePath(words[2], mFolder);
    } else if (kind == "silence" || kind == "impulse") {
      plan.kind = kind == "silence" ? InputPlan::Kind::kSilence : InputPlan::Kind::kImpulse;
      if (args > 2) return "input " + kind + " takes at most a channel count";
      channelArg = args == 2 ? 2 : 0;
    } else if (kind == "sine") {
      plan.kind = InputPlan::Kind::kSine;
      if (args < 3 || args > 4 || !readNumber(words[2], &plan.frequency) || plan.frequency <= 0 ||
          !readNumber(words[3], &plan.amplitude))
        return "input sine takes a frequency, an amplitude and a channel count";
      channelArg = args == 4 ? 4 : 0;
    } else if (kind == "noise") {
      plan.kind = InputPlan::Kind::kNoise;
      if (args < 2 || args > 3 || !readNumber(words[2], &plan.amplitude))
        return "input noise takes an amplitude and a channel count";
      channelArg = args == 3 ? 3 : 0;
    } else {
      return "unknown input '" + kind + "'";
    }
    if (channelArg) {
      long channels = 0;
      if (!readInteger(words[channelArg], 1, kMaxWavChannels, &channels))
        return "a channel count is a whole number from 1 to " + std::to_string(kMaxWavChannels);
      plan.channels = static_cast<int>(channels);
    }
    mSession->input = plan;
    return {};
  }

  std::string pluginLine(PluginPlan* plugin, const std::vector<std::string>& words) {
    const std::string& verb = words[0];
    const std::size_t args = words.size() - 1;
    long integer = 0;
    if (verb == "program") {
      if (args != 1 || !readInteger(words[1], 0, 1 << 20, &integer))
        return "program takes one whole number";
      plugin->program = static_cast<int>(integer);
    } else if (verb == "param") {
      // A negative time means before processing starts, so a written time must be 0 or later:
      // "param 0 0.25" keeps -1, "param 0 0.25 at 1.5" gets 1.5. Cues stay in the order written
      // and are not sorted by time.
      ParamCue cue{-1.0, 0, 0.0f};
      double value = 0.0;
      if ((args != 2 && args != 4) || !readInteger(words[1], 0, 1 << 20, &integer) ||
          !readNumber(words[2], &value) ||
          (args == 4 && (words[3] != "at" || !readNumber(words[4], &cue.seconds) ||
                         cue.seconds < 0)))
        return "param takes an index, a value and optionally 'at' a time";
      cue.index = static_cast<int>(integer);
      cue.value = static_cast<float>(value);
      plugin->params.push_back(cue);
    } else if (verb == "midi") {
      MidiCue cue{0.0, 0, 0, 0};
      long status = 0, data1 = 0, data2 = 0;
      // A MIDI status byte has its top bit set and a data byte does not. The ranges also ensure
      // that the casts to unsigned char below lose nothing.
      if (args != 4 || !readNumber(words[1], &cue.seconds) || cue.seconds < 0 ||
          !readInteger(words[2], 0x80, 0xFF, &status) || !readInteger(words[3], 0, 127, &data1) ||
          !readInteger(words[4], 0, 127, &data2))
        return "midi takes a time, a status byte and two data bytes";
      cue.status = static_cast<unsigned char>(status);
      cue.data1 = static_cast<unsigned char>(data1);
      cue.data2 = static_cast<unsigned char>(data2);
      plugin->midi.push_back(cue);
    } else if (verb == "load-chunk" || verb == "save-chunk") {
      if (args < 1 || args > 2 || (args == 2 && words[2] != "preset"))
        return verb + " takes a file name and optionally 'preset'";
      std::string path = resolvePath(words[1], mFolder);
      if (verb == "load-chunk") {
        // Path and flag are set together, so a repeated line does not keep the preset flag of the
        // earlier one.
        plugin->loadChunk = path;
        plugin->loadPreset = args == 2;
      } else {
        plugin->saveChunk = path;
        plugin->savePreset = args == 2;
      }
    } else {
      return "unknown directive '" + verb + "'";
    }
    return {};
  }

  std::string mFolder;
  Session* mSession;
};

}  // namespace

// Keeps the trailing slash: songs/a.txt gives songs/. A bare name gives an empty string, with
// which resolvePath leaves relative names to the working directory.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string resolvePath(const std::string& name, const std::string& folder) {
  if (isAbsolute(name) || folder.empty()) return name;
  char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

// A dot or a slash marks a file name: fx_gain goes to libraryPath, while ./fx_gain is taken from
// the folder.
std::string resolvePlugin(const std::string& name, const std::string& folder) {
  if (name.find_first_of("/\\.") == std::string::npos) return hostkit::libraryPath(name);
  return resolvePath(name, folder);
}

bool parseSession(const std::string& text, const std::string& folder, Session* out,
                  std::string* error) {
  Session session;
  CParser parser(folder, &session);
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Cuts at the first # wherever it stands, so a file name cannot contain one. It cannot contain
    // spaces either, as the words are split at white space without any quoting. The same splitting
    // drops the carriage return of Windows line ends.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string word; wordStream >> word;) words.push_back(word);
    if (words.empty()) continue;
    std::string wrong = parser.line(number, words);
    if (!wrong.empty()) {
      if (error) *error = std::to_string(number) + ": " + wrong;
      return false;
    }
  }
  // The closing checks need the whole text, since a track's output may come before or after its
  // plug-ins. number is now the count of lines read, so these messages carry the last line and not
  // that of the track.
  if (session.tracks.empty()) {
    if (error) *error = std::to_string(number) + ": the session has no track";
    return false;
  }
  for (const TrackPlan& track : session.tracks) {
    if (track.output.empty()) {
      if (error) *error = std::to_string(number) + ": track " + track.name + " has no output";
      return false;
    }
  }
  *out = session;
  return true;
}

bool loadSession(const std::string& path, Session* out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!readBytes(path, &bytes, error)) return false;
  std::string why;
  // why begins with the line number, so putting the path and a colon in front gives, for example,
  // "demo.txt:3: track takes one name".
  if (parseSession(std::string(bytes.begin(), bytes.end()), folderOf(path), out, &why))
    return true;
  if (error) *error = path + ":" + why;
  return false;
}

}  // namespace lumohost
