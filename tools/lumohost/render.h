// Rendering a session the way a host plays a project: every track's plug-ins are loaded and
// prepared, then the blocks run track after track on one thread, each track starting from the
// session's input; at the end chunks are saved and the plug-ins closed.
#pragma once

#include <string>
#include <vector>

#include "tools/lumohost/session.h"
#include "tools/lumohost/wav.h"

namespace lumohost {

struct RenderedPlugin {
  std::string track;
  std::string path;
  std::string name;     // effect name
  int inputs = 0;
  int outputs = 0;
  int latency = 0;      // initialDelay after the last block
  int automation = 0;   // audioMasterAutomate calls it made
};

struct RenderResult {
  std::vector<WavData> tracks;  // in session order
  std::vector<RenderedPlugin> plugins;
  int frames = 0;
  int sampleRate = 0;  // the session's, or the input file's when the session gives none
};

// The signal every track starts from.
bool makeInput(const Session& session, WavData* out, std::string* error);

bool renderSession(const Session& session, RenderResult* result, std::string* error);
// renderSession, then each track's output file.
bool renderToFiles(const Session& session, RenderResult* result, std::string* error);

}  // namespace lumohost
