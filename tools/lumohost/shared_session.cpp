/*
 * Plays a two-track project with one Control and two Clients loaded into the same process, and
 * checks whether it sounds the same after being restored from its saved chunks. runSharedSession
 * loads and prepares the plug-ins, gives them their state, switches them on and only then runs
 * playTrack on one thread per plug-in. Once the threads are joined it saves the chunks, finds each
 * Client's row through the Control's chunk, and measures and writes the tracks. A restore run
 * reads files that a first run left in the same folder, so the first run has to come before it.
 */
#include "tools/lumohost/shared_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "control/control_state.h"
#include "tools/hostkit/hostkit.h"

namespace lumohost {
namespace {

constexpr int kTracks = 2;
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kClientNumberOffset = 16;  // word 4 of the Client's chunk

std::string fileName(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Track 1: a soft chord; track 2: short clicks every half second, where a delay is audible.
WavData generatedInput(int track, int sampleRate, double seconds) {
  WavData wav;
  wav.sampleRate = sampleRate;
  const int frames = static_cast<int>(seconds * sampleRate);
  wav.channels.assign(2, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    double left, right;
    // Both sides share the 220 Hz tone and differ in the second one, so swapped or merged channels
    // can be told apart. The amplitudes add up to 0.5 at most, which leaves headroom below full
    // scale.
    if (track == 0) {
      left = 0.3 * std::sin(2 * kPi * 220.0 * t) + 0.2 * std::sin(2 * kPi * 277.2 * t);
      right = 0.3 * std::sin(2 * kPi * 220.0 * t) + 0.2 * std::sin(2 * kPi * 329.6 * t);
    } else {
      // phase is the time since the last half second. A burst lasts 0.01 s, ten full cycles of
      // 1000 Hz, so it starts and stops near zero without a jump. At 48000 that is about 480
      // samples in every 24000.
      const double phase = std::fmod(t, 0.5);
      left = right = phase < 0.01 ? 0.8 * std::sin(2 * kPi * 1000.0 * phase) : 0.0;
    }
    wav.channels[0][static_cast<std::size_t>(i)] = static_cast<float>(left);
    wav.channels[1][static_cast<std::size_t>(i)] = static_cast<float>(right);
  }
  return wav;
}

// A stereo copy of any input: mono is spread, further channels are dropped.
WavData stereo(const WavData& in) {
  WavData out;
  out.sampleRate = in.sampleRate;
  out.channels.resize(2);
  // An input without channels gives two empty ones, so playTrack can index both sides of the
  // result.
  out.channels[0] = in.channels.empty() ? std::vector<float>() : in.channels[0];
  out.channels[1] = in.channels.size() > 1 ? in.channels[1] : out.channels[0];
  return out;
}

// Pools the samples of all channels: a steady 0.5 on the left with silence on the right has peak
// 0.5 and RMS 0.354. The sum is a double so that small squares still count late in a long signal.
// Without samples both results are 0.
void measure(const WavData& wav, float* peak, float* rms) {
  double sum = 0.0;
  std::size_t n = 0;
  *peak = 0.0f;
  for (const auto& channel : wav.channels)
    for (float v : channel) {
      *peak = std::max(*peak, std::fabs(v));
      sum += static_cast<double>(v) * v;
      ++n;
    }
  *rms = n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
}

// Plays one track through one plug-in in blocks, the way a host's audio thread does.
void playTrack(hostkit::CPlugin* plugin, const WavData& in, WavData* out, int blockSize) {
  const int frames = in.frames();
  out->sampleRate = in.sampleRate;
  out->channels.assign(2, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
  std::vector<float> inL(static_cast<std::size_t>(blockSize)), inR(inL.size());
  std::vector<float> outL(inL.size()), outR(inL.size());
  for (int at = 0; at < frames; at += blockSize) {
    // The last block may be shorter: 1000 frames at a block size of 512 run as 512 and 488.
    const int n = std::min(blockSize, frames - at);
    std::memcpy(inL.data(), in.channels[0].data() + at, sizeof(float) * static_cast<std::size_t>(n));
    std::memcpy(inR.data(), in.channels[1].data() + at, sizeof(float) * static_cast<std::size_t>(n));
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    plugin->process(ins, outs, n);
    std::memcpy(out->channels[0].data() + at, outL.data(), sizeof(float) * static_cast<std::size_t>(n));
    std::memcpy(out->channels[1].data() + at, outR.data(), sizeof(float) * static_cast<std::size_t>(n));
  }
}

// Leaves the plug-in open but still switched off, so that runSharedSession can hand over the chunk
// before effMainsChanged.
bool prepare(hostkit::CPlugin* plugin, const SharedSessionOptions& options) {
  plugin->dispatch(vst::effOpen);
  plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sampleRate));
  plugin->dispatch(vst::effSetBlockSize, 0, options.blockSize);
  return true;
}

// Needs 20 bytes, the offset of 16 plus the number's own 4; a shorter chunk gives -1, which the
// report treats as no number. memcpy avoids an unaligned read and takes the bytes in the machine's
// own order.
int clientNumber(hostkit::CPlugin* client) {
  std::vector<std::uint8_t> chunk = client->getChunk();
  if (chunk.size() < kClientNumberOffset + 4) return -1;
  std::int32_t number;
  std::memcpy(&number, chunk.data() + kClientNumberOffset, 4);
  return number;
}

}  // namespace

// Makes the Control's chunk for a project that has not been saved yet, with plug-in r in row r.
// Names beyond kRows are ignored.
std::vector<std::uint8_t> buildSetup(const std::vector<std::string>& rowPlugins) {
  control::ControlSnapshot state = control::ControlSnapshot::initial();
  for (std::size_t r = 0; r < rowPlugins.size() && r < control::kRows; ++r) {
    control::RowRecord& row = state.rows[r];
    row.loaded = 1;
    // The field has a fixed size: snprintf cuts a longer path and still ends it with a zero.
    std::snprintf(row.path, sizeof row.path, "%s", rowPlugins[r].c_str());
    // Links hold the number plus one, so Client 0 is stored as 1. The row search in
    // runSharedSession relies on the same shift.
    state.links[r] = static_cast<std::int32_t>(r) + 1;  // Client number r
  }
  state.rows[0].slotAssigned[0] = 1;
  state.rows[0].slotParam[0] = 0;
  std::vector<std::uint8_t> chunk(control::kControlStateSize);
  control::encodeControlState(state, chunk.data());
  return chunk;
}

// tracks and error must both be valid pointers, as they are written without a check. A false
// return can come after some of the files have been written.
bool runSharedSession(const SharedSessionOptions& options, std::vector<TrackReport>* tracks,
                      std::string* error) {
  hostkit::HostSettings settings;
  settings.sampleRate = static_cast<float>(options.sampleRate);
  settings.blockSize = options.blockSize;

  // The host inserts the Control on a bus and a Client on each track.
  auto control = hostkit::load(hostkit::libraryPath("LumoControl"), error, settings);
  if (!control) return false;
  // Declared after control, so on every return the Clients are destroyed before the Control.
  std::unique_ptr<hostkit::CPlugin> clients[kTracks];
  for (auto& client : clients) {
    client = hostkit::load(hostkit::libraryPath("LumoClient"), error, settings);
    if (!client) return false;
  }
  prepare(control.get(), options);
  for (auto& client : clients) prepare(client.get(), options);

  // The project's state: the set-up, or what the first run saved.
  const std::string controlFile = join(options.folder, "session-control.bin");
  std::vector<std::uint8_t> controlChunk;
  // Reads the names that the first run writes further down; a change to one side must be made on
  // the other too. The Clients get their chunks before the Control gets its own.
  if (options.restore) {
    for (int t = 0; t < kTracks; ++t) {
      std::vector<std::uint8_t> chunk;
      const std::string file = join(options.folder, "session-client" + std::to_string(t + 1) + ".bin");
      if (!readBytes(file, &chunk, error)) return false;
      if (clients[t]->setChunk(chunk) != 1) {
        *error = "the Client refused its saved chunk " + file;
        return false;
      }
    }
    if (!readBytes(controlFile, &controlChunk, error)) return false;
  } else {
    controlChunk = buildSetup(options.rowPlugins);
  }
  if (control->setChunk(controlChunk) == 0) {
    *error = options.restore ? "the Control refused its saved chunk " + controlFile
                             : "the Control refused the set-up";
    return false;
  }

  // Switched on: each Client asks its row for the latency and tells its host.
  control->dispatch(vst::effMainsChanged, 0, 1);
  for (auto& client : clients) client->dispatch(vst::effMainsChanged, 0, 1);
  // A restored run does not repeat this change, so the value has to come out of the saved chunk.
  // Setting it here again would hide a value that was not saved.
  if (!options.restore) control->setParameter(8, options.slotValue);  // "P01_S01", automated

  WavData inputs[kTracks], outputs[kTracks];
  for (int t = 0; t < kTracks; ++t) {
    // A track with no entry, or an empty one, gets the generated signal, so one track can play a
    // file while the other does not.
    if (t < static_cast<int>(options.inputs.size()) && !options.inputs[t].empty()) {
      WavData file;
      if (!readWav(options.inputs[t], &file, error)) return false;
      inputs[t] = stereo(file);
    } else {
      inputs[t] = generatedInput(t, options.sampleRate, options.seconds);
    }
  }

  // Every track on its own audio thread; the Control's own bus plays silence meanwhile.
  WavData busIn, busOut;
  busIn.sampleRate = options.sampleRate;
  // The bus runs for as long as track 1's input, whatever the length of track 2.
  busIn.channels.assign(2, std::vector<float>(inputs[0].channels[0].size(), 0.0f));
  std::vector<std::thread> threads;
  // std::thread copies its arguments, so cref passes the input by reference. The inputs, outputs
  // and plug-ins must therefore outlive the threads, which the join below ensures. Each thread has
  // its own plug-in and buffers, but playTrack does not keep the threads in step, so the order of
  // blocks between tracks can differ from run to run.
  for (int t = 0; t < kTracks; ++t)
    threads.emplace_back(playTrack, clients[t].get(), std::cref(inputs[t]), &outputs[t],
                         options.blockSize);
  threads.emplace_back(playTrack, control.get(), std::cref(busIn), &busOut, options.blockSize);
  for (auto& thread : threads) thread.join();

  // The saved project.
  const char* run = options.restore ? "restored" : "first";
  std::vector<std::uint8_t> saved = control->getChunk();
  // A restored run saves under another name, which keeps the first run's chunk intact for further
  // restores.
  if (!writeBytes(join(options.folder, options.restore ? "session-control-again.bin" : "session-control.bin"),
                  saved, error))
    return false;
  if (!options.restore)
    for (int t = 0; t < kTracks; ++t)
      if (!writeBytes(join(options.folder, "session-client" + std::to_string(t + 1) + ".bin"),
                      clients[t]->getChunk(), error))
        return false;

  control::DecodedControlChunk decoded;
  // A chunk that cannot be decoded does not fail the run: the search below is skipped, and row and
  // plugin keep their defaults.
  const bool haveState = control::decodeControlChunk(saved.data(), static_cast<std::int64_t>(saved.size()),
                                                     &decoded) == control::ControlChunkVerdict::kAccepted;
  tracks->clear();
  for (int t = 0; t < kTracks; ++t) {
    TrackReport report;
    report.track = t + 1;
    report.clientNumber = clientNumber(clients[t].get());
    // The first row linked to this Client wins. Client number 0 is found where the link is 1.
    for (int r = 0; haveState && r < control::kRows; ++r)
      if (report.clientNumber >= 0 && decoded.state.links[r] == report.clientNumber + 1) {
        report.row = r;
        report.plugin = fileName(decoded.state.rows[r].path);
        break;
      }
    report.latency = clients[t]->effect()->initialDelay;
    report.ioChanged = clients[t]->record().ioChanged.load();
    measure(inputs[t], &report.peakIn, &report.rmsIn);
    measure(outputs[t], &report.peakOut, &report.rmsOut);
    report.output = join(options.folder, std::string(run) + "-track" + std::to_string(t + 1) + ".wav");
    if (!writeWav(report.output, outputs[t], WavFormat::kFloat32, error)) return false;
    // Compares sample for sample with no tolerance, which works because both runs write 32-bit
    // floats. A missing first file or a different length counts as not the same, but does not fail
    // the run.
    if (options.restore) {
      WavData first;
      std::string ignored;
      report.sameAsFirst =
          readWav(join(options.folder, "first-track" + std::to_string(t + 1) + ".wav"), &first,
                  &ignored) &&
          first.channels == outputs[t].channels;
    }
    tracks->push_back(report);
  }
  return true;
}

// The header and the rows use the same column widths, so a change to one format string needs the
// same change in the other.
std::string formatReport(const std::vector<TrackReport>& tracks, bool restore) {
  std::string text;
  char line[512];
  std::snprintf(line, sizeof line, "%-5s  %-6s  %-3s  %-16s  %-7s  %-15s  %-15s  %s\n", "track",
                "client", "row", "hosted plug-in", "latency", "in peak/rms", "out peak/rms",
                restore ? "identical after restore" : "");
  text += line;
  for (const auto& t : tracks) {
    char client[16], row[16], in[32], out[32];
    // Numbers count from 0 inside and from 1 in the table, and a negative one shows as "-". That
    // format uses no argument, and printf ignores the extra one.
    std::snprintf(client, sizeof client, t.clientNumber >= 0 ? "%d" : "-", t.clientNumber + 1);
    std::snprintf(row, sizeof row, t.row >= 0 ? "%d" : "-", t.row + 1);
    std::snprintf(in, sizeof in, "%.3f/%.3f", static_cast<double>(t.peakIn), static_cast<double>(t.rmsIn));
    std::snprintf(out, sizeof out, "%.3f/%.3f", static_cast<double>(t.peakOut), static_cast<double>(t.rmsOut));
    std::snprintf(line, sizeof line, "%-5d  %-6s  %-3s  %-16s  %-7d  %-15s  %-15s  %s\n", t.track,
                  client, row, t.plugin.empty() ? "-" : t.plugin.c_str(), t.latency, in, out,
                  restore ? (t.sameAsFirst == 1 ? "yes" : "no") : "");
    text += line;
  }
  return text;
}

}  // namespace lumohost
