/*
 * Renders a session offline: it makes or reads the input, loads each track's plug-ins, and runs
 * the input through them block by block into one output per track. renderToFiles calls
 * renderSession and then writes the WAVs; renderSession gets its signal from makeInput, sets up
 * each slot with prepare, and calls runSlot for each block. Within a block the list of channel
 * pointers passes from slot to slot, so each plug-in hears the one before it. The slots keep
 * pointers into the session copy and cursors into their sorted cues, so blocks must run in
 * ascending order while that copy lives.
 */
#include "tools/lumohost/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "tools/hostkit/hostkit.h"

namespace lumohost {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns false so that a caller can set the message and leave in one statement; a null error just
// drops the text.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Rounds to the nearest frame: 0.02 s at 44100 Hz is frame 882. Cue times and the session's length
// both pass through here, so they round alike.
long long frameOf(double seconds, float rate) {
  return std::llround(seconds * static_cast<double>(rate));
}

// One plug-in of a track with the buffers the kit hands it.
struct CSlot {
  // Not owned: it points into the session copy held by renderSession, which is declared before the
  // tracks and so outlives them.
  const PluginPlan* plan = nullptr;
  std::unique_ptr<hostkit::CPlugin> plugin;
  std::vector<std::vector<float>> inputs, outputs;
  // These point into the buffers above, so resizing a buffer means rebuilding its table.
  std::vector<float*> inputTable, outputTable;
  std::vector<ParamCue> timedParams;  // by time
  std::vector<MidiCue> midi;          // by time
  // Index of the next cue not yet delivered. They only move forward, so each cue is used once.
  std::size_t nextParam = 0, nextMidi = 0;
  std::vector<vst::VstMidiEvent> events;
};

struct CTrack {
  const TrackPlan* plan = nullptr;
  std::vector<CSlot> chain;
  WavData output;
};

// By time; cues at the same time keep the session's order.
template <class Cue>
void sortByTime(std::vector<Cue>* cues) {
  // Sorts indices rather than cues, so that the original position can break ties: times 1.0, 0.5,
  // 1.0 give the order 1, 0, 2.
  std::vector<std::size_t> order(cues->size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const double ta = (*cues)[a].seconds, tb = (*cues)[b].seconds;
    return ta < tb || (ta == tb && a < b);
  });
  std::vector<Cue> sorted;
  sorted.reserve(cues->size());
  for (std::size_t i : order) sorted.push_back((*cues)[i]);
  cues->swap(sorted);
}

// Makes at least one channel even for a count of 0 or less, so the table handed to the plug-in is
// never empty. Each buffer holds a full block; a shorter last block uses only its beginning.
void makeTable(std::vector<std::vector<float>>* buffers, std::vector<float*>* table,
               int channels, int frames) {
  buffers->assign(static_cast<std::size_t>(std::max(channels, 1)),
                  std::vector<float>(static_cast<std::size_t>(frames)));
  table->clear();
  for (auto& buffer : *buffers) table->push_back(buffer.data());
}

bool prepare(const Session& session, const TrackPlan& track, const PluginPlan& plan,
             CSlot* slot, std::string* error) {
  const std::string where = "track " + track.name + ": " + plan.path;
  hostkit::HostSettings settings;
  settings.sampleRate = session.sampleRate;
  settings.blockSize = session.blockSize;
  std::string why;
  slot->plan = &plan;
  slot->plugin = hostkit::load(plan.path, &why, settings);
  if (!slot->plugin) return fail(error, "track " + track.name + ": " + why);
  hostkit::CPlugin& plugin = *slot->plugin;

  // State goes in between effOpen and the first resume, as hosts restore a project.
  // The program first, then the chunk, which may hold that program's state, then parameters.
  plugin.dispatch(vst::effOpen);
  // A negative program means none was asked for, and the plug-in keeps the one it opened with.
  if (plan.program >= 0) plugin.dispatch(vst::effSetProgram, 0, plan.program);
  if (!plan.loadChunk.empty()) {
    std::vector<std::uint8_t> chunk;
    if (!readBytes(plan.loadChunk, &chunk, &why)) return fail(error, where + ": " + why);
    if (plugin.setChunk(chunk, plan.loadPreset) == 0)
      return fail(error, where + " refused the chunk " + plan.loadChunk);
  }
  // A cue at exactly 0 seconds is queued, not set here: it reaches the plug-in in the first block,
  // after start.
  for (const ParamCue& cue : plan.params) {
    if (cue.seconds < 0)
      plugin.setParameter(cue.index, cue.value);
    else
      slot->timedParams.push_back(cue);
  }
  sortByTime(&slot->timedParams);
  slot->midi = plan.midi;
  sortByTime(&slot->midi);
  // Room for all the cues at once, the most one block could hold, so the list does not grow during
  // rendering.
  slot->events.reserve(slot->midi.size());
  plugin.start();

  // The counts are read once the state is in and the plug-in has started. runSlot reads them
  // afresh for each block and indexes these tables with them, so they must not rise later.
  makeTable(&slot->inputs, &slot->inputTable, plugin.effect()->numInputs, session.blockSize);
  makeTable(&slot->outputs, &slot->outputTable, plugin.effect()->numOutputs, session.blockSize);
  return true;
}

// Runs one block of a plug-in; signal holds the channels it is fed from and, afterwards, the
// channels it produced (none for an effect without outputs).
void runSlot(const Session& session, CSlot* slot, long long start, int frames,
             std::vector<const float*>* signal) {
  hostkit::CPlugin& plugin = *slot->plugin;
  const long long end = start + frames;
  // Parameters carry no offset within a block, so a change takes effect from the start of the
  // block that contains it. With blocks of 512 at 44100 Hz, a cue at 0.02 s (frame 882) is set
  // before frame 512.
  while (slot->nextParam < slot->timedParams.size() &&
         frameOf(slot->timedParams[slot->nextParam].seconds, session.sampleRate) < end) {
    const ParamCue& cue = slot->timedParams[slot->nextParam++];
    plugin.setParameter(cue.index, cue.value);
  }
  slot->events.clear();
  while (slot->nextMidi < slot->midi.size() &&
         frameOf(slot->midi[slot->nextMidi].seconds, session.sampleRate) < end) {
    const MidiCue& cue = slot->midi[slot->nextMidi++];
    vst::VstMidiEvent event;
    // Zeroes the fields that are not filled in below, which would otherwise hold stray values.
    std::memset(&event, 0, sizeof(event));
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(event);
    // The offset counts from the block's start: frame 882 in the block from 512 gives 370. A cue
    // with a negative time would fall before the first block and is moved to its start.
    event.deltaFrames = static_cast<vst::int32>(
        std::max<long long>(0, frameOf(cue.seconds, session.sampleRate) - start));
    event.midiData[0] = static_cast<char>(cue.status);
    event.midiData[1] = static_cast<char>(cue.data1);
    event.midiData[2] = static_cast<char>(cue.data2);
    slot->events.push_back(event);
  }
  if (!slot->events.empty()) plugin.processEvents(slot->events);

  // Each plug-in gets copies: it may write into its inputs.
  const int inputs = plugin.effect()->numInputs;
  // Channels wrap round when the counts differ: a mono signal feeds both inputs of a stereo
  // plug-in, and a mono plug-in fed stereo gets the first channel only. An empty signal, left by
  // an effect without outputs, becomes silence.
  for (int c = 0; c < inputs; ++c) {
    float* to = slot->inputTable[static_cast<std::size_t>(c)];
    if (signal->empty())
      std::fill(to, to + frames, 0.0f);
    else
      std::memcpy(to, (*signal)[static_cast<std::size_t>(c) % signal->size()],
                  sizeof(float) * static_cast<std::size_t>(frames));
  }
  plugin.process(slot->inputTable.data(), slot->outputTable.data(), frames);
  // From here the signal points into this slot's own buffers, which stay as they are until its
  // next block. The table has an entry even with no outputs, so the end is taken from the
  // plug-in's count.
  signal->assign(slot->outputTable.begin(),
                 slot->outputTable.begin() + std::max(plugin.effect()->numOutputs, 0));
}

}  // namespace

bool makeInput(const Session& session, WavData* out, std::string* error) {
  const InputPlan& plan = session.input;
  float rate = session.sampleRate;
  WavData data;
  if (plan.kind == InputPlan::Kind::kFile) {
    if (!readWav(plan.path, &data, error)) return false;
    // Nothing here resamples, so a rate the session states must match the file; without one, the
    // file's rate is used.
    if (session.rateGiven && data.sampleRate != static_cast<int>(rate))
      return fail(error, plan.path + " is at " + std::to_string(data.sampleRate) +
                             " Hz, the session at " + std::to_string(static_cast<int>(rate)));
    rate = static_cast<float>(data.sampleRate);
  }
  // A stated length wins and cuts a file short or pads it with silence; otherwise a file runs its
  // full length and a generated signal lasts one second.
  long long frames = session.seconds > 0 ? frameOf(session.seconds, rate)
                     : plan.kind == InputPlan::Kind::kFile ? data.frames()
                                                           : static_cast<long long>(rate);
  const int channels = plan.kind == InputPlan::Kind::kFile ? data.channelCount() : plan.channels;
  out->sampleRate = static_cast<int>(rate);
  out->channels.assign(static_cast<std::size_t>(channels),
                       std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
  for (int c = 0; c < channels; ++c) {
    std::vector<float>& channel = out->channels[static_cast<std::size_t>(c)];
    // A fixed start per channel makes the noise the same in each run yet different between
    // channels.
    std::uint32_t noise = 0x12345u + 977u * static_cast<std::uint32_t>(c);
    for (long long i = 0; i < frames; ++i) {
      float value = 0.0f;
      switch (plan.kind) {
        case InputPlan::Kind::kFile:
          value = i < data.frames() ? data.channels[static_cast<std::size_t>(c)]
                                                   [static_cast<std::size_t>(i)]
                                    : 0.0f;
          break;
        case InputPlan::Kind::kSine:
          value = static_cast<float>(plan.amplitude *
                                     std::sin(2.0 * kPi * plan.frequency * static_cast<double>(i) /
                                              static_cast<double>(rate)));
          break;
        case InputPlan::Kind::kNoise:
          noise = noise * 1664525u + 1013904223u;
          // The upper 24 bits run from 0 to 16777215; divided by 8388608, less 1, they span -1 up
          // to just under 1, and 8388608 itself gives 0.
          value = static_cast<float>(plan.amplitude *
                                     (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
          break;
        case InputPlan::Kind::kImpulse: value = i == 0 ? 1.0f : 0.0f; break;
        case InputPlan::Kind::kSilence: break;
      }
      channel[static_cast<std::size_t>(i)] = value;
    }
  }
  return true;
}

bool renderSession(const Session& given, RenderResult* result, std::string* error) {
  WavData input;
  if (!makeInput(given, &input, error)) return false;
  Session session = given;
  // Takes the input's rate, which a file may have set, so that plug-ins and cue times use the rate
  // of the samples they get.
  session.sampleRate = static_cast<float>(input.sampleRate);

  std::vector<CTrack> tracks(session.tracks.size());
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    CTrack& track = tracks[t];
    track.plan = &session.tracks[t];
    track.chain.resize(track.plan->chain.size());
    for (std::size_t p = 0; p < track.chain.size(); ++p)
      if (!prepare(session, *track.plan, track.plan->chain[p], &track.chain[p], error))
        return false;
    track.output.sampleRate = input.sampleRate;
  }

  const long long frames = input.frames();
  std::vector<const float*> signal;
  // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488. The block size
  // must be above 0, or start would not advance.
  for (long long start = 0; start < frames; start += session.blockSize) {
    const int n = static_cast<int>(std::min<long long>(session.blockSize, frames - start));
    // All tracks finish a block before any begins the next, so instances on different tracks
    // advance together.
    for (CTrack& track : tracks) {
      // Each track starts again from the session's input; tracks run side by side and do not feed
      // one another. A track with an empty chain records the input unchanged.
      signal.clear();
      for (auto& channel : input.channels)
        signal.push_back(channel.data() + static_cast<std::size_t>(start));
      for (CSlot& slot : track.chain) runSlot(session, &slot, start, n, &signal);
      // The first block fixes the track's channel count, at least one. Later blocks that bring
      // fewer channels are filled with zeros, which keeps the channels equally long.
      if (track.output.channels.empty())
        track.output.channels.resize(std::max<std::size_t>(signal.size(), 1));
      for (std::size_t c = 0; c < track.output.channels.size(); ++c) {
        std::vector<float>& out = track.output.channels[c];
        if (c < signal.size())
          out.insert(out.end(), signal[c], signal[c] + n);
        else
          out.insert(out.end(), static_cast<std::size_t>(n), 0.0f);
      }
    }
  }

  result->tracks.clear();
  result->plugins.clear();
  result->frames = static_cast<int>(frames);
  result->sampleRate = input.sampleRate;
  for (CTrack& track : tracks) {
    for (CSlot& slot : track.chain) {
      hostkit::CPlugin& plugin = *slot.plugin;
      plugin.stop();
      // The state is saved after the last block and the stop, so it includes what the cues changed
      // during the render.
      if (!slot.plan->saveChunk.empty() &&
          !writeBytes(slot.plan->saveChunk, plugin.getChunk(slot.plan->savePreset), error))
        return false;
      RenderedPlugin report;
      report.track = track.plan->name;
      report.path = slot.plan->path;
      report.name = plugin.effectName();
      report.inputs = plugin.effect()->numInputs;
      report.outputs = plugin.effect()->numOutputs;
      report.latency = plugin.effect()->initialDelay;
      report.automation = static_cast<int>(plugin.record().automationSnapshot().size());
      result->plugins.push_back(report);
    }
    // With no frames the block loop never ran; one empty channel still gives the track a channel
    // to write.
    if (track.output.channels.empty()) track.output.channels.resize(1);
    result->tracks.push_back(track.output);
  }
  // Closed in the reverse order of loading.
  for (auto t = tracks.rbegin(); t != tracks.rend(); ++t)
    while (!t->chain.empty()) t->chain.pop_back();
  return true;
}

bool renderToFiles(const Session& session, RenderResult* result, std::string* error) {
  if (!renderSession(session, result, error)) return false;
  // Results stand in the session's track order, so one index serves both. A failed write ends the
  // loop, and files already written stay.
  for (std::size_t t = 0; t < session.tracks.size(); ++t)
    if (!writeWav(session.tracks[t].output, result->tracks[t], session.format, error))
      return false;
  return true;
}

}  // namespace lumohost
