// What a Client is connected to, for the status line of its editor: linked to a Control row
// that processes its track, linked to one that lets it play dry for now (the Control switched
// off, the row bypassed or on the Control's own track), waiting for a row to choose its
// number, or alone in a process without a Control (a host that runs every plug-in in a process
// of its own keeps the Control and its Clients apart).
//
// Two pieces: the text is a pure function of a small record, and the query fills that record
// from the hub's cells, the Client's numbering block and the owning Control's link table.
#pragma once

#include <cstddef>
#include <string>

class CPluginClient;

namespace client {

// kLinked: the row's plug-in processes the track (or the row has none). The three after it are
// linked too, with the track passing its audio through.
enum class LinkState { kAlone, kWaiting, kLinked, kSwitchedOff, kBypassed, kOnControlTrack };

struct ClientStatus {
  static constexpr std::size_t kNameSize = 64;  // the row's plug-in name, terminated
  // The longest name shown whole; a longer one is cut and ends in "...".
  static constexpr std::size_t kShownNameChars = 40;

  LinkState state = LinkState::kAlone;
  int number = 0;          // this Client's number, 0..127
  int controlNumber = -1;  // linked (any kind): the Control's number, 0..15
  int row = -1;  // linked (any kind): the row, 0..7; -1 when the Control's table does not say
  bool nameKnown = false;  // linked: the Control told the row's plug-in name (empty: none)
  char name[kNameSize] = {};

  bool operator==(const ClientStatus& other) const;
  bool operator!=(const ClientStatus& other) const { return !(*this == other); }
};

// Any thread. Numbers and rows are shown from 1:
//   linked        "Linked to LumoControl 2, row 3: ZamComp"
//   switched off  "LumoControl 2 is switched off: this track plays dry"
//   bypassed      "LumoControl 2, row 3 is bypassed: this track plays dry"
//   on its track  "LumoControl 2, row 3 is on the Control's track: this track plays dry"
//   waiting       "Not linked: choose 5 in a LumoControl row's Client menu"
//   alone         "No LumoControl in this process"
std::string statusText(const ClientStatus& status);

// UI thread. The status of a registered Client now. A Client whose linked flag is up but whose
// owning Control is not in its numbering is processed as not linked, and so shows as waiting.
// The row's plug-in name and what the row does with the track come from the Control's
// published table, when it offers them (a Control without the row state shows as linked).
ClientStatus queryStatus(CPluginClient& client);

}  // namespace client
