// A session: what lumohost renders. Plain text, one directive per line, '#' starts a comment:
//
//   rate 48000                 sample rate (default 44100, or the input file's)
//   block 256                  block size, 1..65536 (default 512)
//   seconds 2.5                length (default: the input file's, else 1)
//   format float|pcm16|pcm24   output sample format (default float)
//   input sine 440 0.5 [CH]    the signal every track starts from: silence [CH], sine FREQ AMP
//   input file demo.wav        [CH], noise AMP [CH], impulse [CH] or a WAV file (CH: 2)
//   track NAME                 starts a track; its plug-ins run in the order given
//   plugin fx_gain             a library: a bare name is one built beside lumohost
//   program 3                  for the last plug-in: select a program,
//   param 0 0.25 [at 1.5]      set a parameter (at a time in seconds; default before start),
//   midi 0.5 0x90 60 100       send a MIDI event at a time,
//   load-chunk a.bin [preset]  restore a chunk before start (after the program), save one
//                              after the end
//   save-chunk b.bin [preset]
//   output dry.wav             where the track's sound goes
//
// Relative file names are taken from the session file's folder.
#pragma once

#include <string>
#include <vector>

#include "tools/lumohost/wav.h"

namespace lumohost {

struct MidiCue {
  double seconds;
  unsigned char status, data1, data2;
};

struct ParamCue {
  double seconds;  // negative: before processing starts
  int index;
  float value;
};

struct PluginPlan {
  std::string path;
  int line = 0;
  int program = -1;
  std::vector<ParamCue> params;
  std::vector<MidiCue> midi;
  std::string loadChunk, saveChunk;
  bool loadPreset = false, savePreset = false;
};

struct TrackPlan {
  std::string name;
  std::vector<PluginPlan> chain;
  std::string output;
};

struct InputPlan {
  enum class Kind { kSilence, kSine, kNoise, kImpulse, kFile };
  Kind kind = Kind::kSilence;
  double frequency = 440.0;
  double amplitude = 0.5;
  int channels = 2;
  std::string path;
};

struct Session {
  float sampleRate = 44100.0f;
  bool rateGiven = false;
  int blockSize = 512;
  double seconds = -1.0;  // negative: from the input
  WavFormat format = WavFormat::kFloat32;
  InputPlan input;
  std::vector<TrackPlan> tracks;
};

// error: "LINE: what is wrong".
bool parseSession(const std::string& text, const std::string& folder, Session* out,
                  std::string* error);
// error: "FILE:LINE: what is wrong".
bool loadSession(const std::string& path, Session* out, std::string* error);

// A file name as the session means it: absolute names stay, relative ones join folder, and a
// bare plug-in name (no folder, no extension) is a library built beside the program.
std::string resolvePath(const std::string& name, const std::string& folder);
std::string resolvePlugin(const std::string& name, const std::string& folder);
std::string folderOf(const std::string& path);

}  // namespace lumohost
