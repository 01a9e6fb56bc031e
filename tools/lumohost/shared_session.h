// The shared-effects session: one LumoControl and two LumoClients in one process, the way a
// musician sets them up. The Control is restored from a set-up chunk that hosts an effect per
// row and links row 1 to the first Client and row 2 to the second; each Client's track is
// processed on a thread of its own, inside its own processing call; the whole session is then
// saved. Run again with the saved session in a fresh process, it must sound the same.
#pragma once

#include <string>
#include <vector>

#include "tools/lumohost/wav.h"

namespace lumohost {

struct SharedSessionOptions {
  std::string folder;                   // where the WAVs and the saved session go
  std::vector<std::string> rowPlugins;  // the plug-ins of rows 1 and 2 (library paths)
  std::vector<std::string> inputs;      // a WAV per track; generated signals where missing
  bool restore = false;                 // run from the session saved in folder
  // First run: slot 1 of row 1 drives the row's first parameter; the host sets it to this.
  float slotValue = 0.25f;
  double seconds = 2.0;
  int sampleRate = 44100;
  int blockSize = 512;
};

struct TrackReport {
  int track = 0;
  int clientNumber = -1;  // 0-based; -1 when the Client did not register
  int row = -1;           // 0-based row of the Control linked to it, -1 none
  std::string plugin;     // file name of the row's plug-in
  int latency = 0;        // what the Client told its host as initialDelay
  int ioChanged = 0;      // how often it signalled an I/O change
  float peakIn = 0, rmsIn = 0, peakOut = 0, rmsOut = 0;
  std::string output;     // WAV written
  int sameAsFirst = -1;   // restore run: 1 sample for sample the same as the first run, 0 not
};

// Builds the Control's set-up chunk: row r hosts rowPlugins[r] and is linked to Client
// number r; slot 1 of row 1 is assigned to that plug-in's first parameter.
std::vector<std::uint8_t> buildSetup(const std::vector<std::string>& rowPlugins);

// Runs the session; false with one line in *error when something could not be done.
bool runSharedSession(const SharedSessionOptions& options, std::vector<TrackReport>* tracks,
                      std::string* error);

std::string formatReport(const std::vector<TrackReport>& tracks, bool restore);

}  // namespace lumohost
