#include "client/client_status.h"

#include <cstdio>
#include <cstring>

#include "client/plugin_client.h"
#include "framework/byte_layout.h"
#include "hub/instance_messages.h"
#include "hub/instance_table.h"

namespace client {

bool ClientStatus::operator==(const ClientStatus& other) const {
  return state == other.state && number == other.number && controlNumber == other.controlNumber &&
         row == other.row && nameKnown == other.nameKnown &&
         std::strncmp(name, other.name, kNameSize) == 0;
}

namespace {

// The name as shown: at most kShownNameChars characters, a longer one cut with "...".
std::string shownName(const char* name) {
  const std::size_t length = strnlen(name, ClientStatus::kNameSize);
  if (length <= ClientStatus::kShownNameChars) return std::string(name, length);
  return std::string(name, ClientStatus::kShownNameChars - 3) + "...";
}

}  // namespace

std::string statusText(const ClientStatus& s) {
  char text[160];
  // Linked, but the track plays dry: the reason, where the row is known.
  char where[64];
  if (s.row >= 0) {
    std::snprintf(where, sizeof(where), "LumoControl %d, row %d", s.controlNumber + 1, s.row + 1);
  } else {
    std::snprintf(where, sizeof(where), "LumoControl %d", s.controlNumber + 1);
  }
  switch (s.state) {
    case LinkState::kSwitchedOff:
      std::snprintf(text, sizeof(text), "LumoControl %d is switched off: this track plays dry",
                    s.controlNumber + 1);
      return text;
    case LinkState::kBypassed:
      std::snprintf(text, sizeof(text), "%s is bypassed: this track plays dry", where);
      return text;
    case LinkState::kOnControlTrack:
      std::snprintf(text, sizeof(text), "%s is on the Control's track: this track plays dry",
                    where);
      return text;
    case LinkState::kLinked:
      if (s.row < 0) {
        std::snprintf(text, sizeof(text), "Linked to LumoControl %d", s.controlNumber + 1);
        return text;
      }
      std::snprintf(text, sizeof(text), "Linked to LumoControl %d, row %d", s.controlNumber + 1,
                    s.row + 1);
      if (!s.nameKnown) return text;
      if (s.name[0] == 0) return std::string(text) + ": no plug-in loaded";
      return std::string(text) + ": " + shownName(s.name);
    case LinkState::kWaiting:
      std::snprintf(text, sizeof(text), "Not linked: choose %d in a LumoControl row's Client menu",
                    s.number + 1);
      return text;
    case LinkState::kAlone: break;
  }
  return "No LumoControl in this process";
}

namespace {

bool anyControlIn(const CNumberingBlock& numbering) {
  for (int slot = 0; slot < hubmsg::kMaxControls; ++slot) {
    if (numbering.controlNumber(slot) >= 0) return true;
  }
  return false;
}

// The first row of controlNumber that links number, asked of the Control in slot through its
// link table; -1 when the Control does not answer or no row links it (yet).
int linkedRow(CPluginClient& client, int slot, int controlNumber, int number) {
  std::uint8_t table[hubmsg::kLinkTableSize] = {};
  hubmsg::writeHeader(table, sizeof(table),
                      hubmsg::Header{hubmsg::kLinkTableSize, hubmsg::kGetLinkTable, slot, 1});
  if (!client.routeGet(table) || !CLinkTable::isWellFormed(table, sizeof(table))) return -1;
  framework::CLayoutReader reader(table, sizeof(table));
  for (int r = 0; r < hubmsg::kRows; ++r) {
    if (reader.i32(hubmsg::linkOffset(controlNumber, r)) == number + 1) return r;
  }
  return -1;
}

}  // namespace

ClientStatus queryStatus(CPluginClient& client) {
  ClientStatus s;
  s.number = client.getNumber();
  CInstanceRegistry& registry = client.registry();
  const CHubBinding& hub = registry.hub();
  const CNumberingBlock& numbering = registry.numbering();

  // Read as the link check reads them: the flag under the number's lock, then the owner, which a
  // linking Control writes before it raises the flag. A read that meets a relink in between is
  // put right on the next tick.
  hub.lockClient(s.number);
  const bool linked = hub.clientLinked(s.number);
  const int owner = hub.clientOwner(s.number);
  hub.unlockClient(s.number);

  const int slot = linked ? numbering.findControlSlot(owner) : -1;
  if (slot >= 0) {
    s.state = LinkState::kLinked;
    s.controlNumber = owner;
    s.row = linkedRow(client, slot, owner, s.number);
    const LumoInstanceTable* control = readableTable(hub.controlObject(slot));
    if (control && control->kind != kInstanceTableControl) control = nullptr;
    if (const auto rowState = tableClientRowState(control)) {
      switch (rowState(control->instance, s.number)) {
        case kClientRowSwitchedOff: s.state = LinkState::kSwitchedOff; return s;
        case kClientRowBypassed: s.state = LinkState::kBypassed; return s;
        case kClientRowOnControl: s.state = LinkState::kOnControlTrack; return s;
        default: break;
      }
    }
    if (s.row >= 0 && control && control->rowPluginName) {
      char name[ClientStatus::kNameSize] = {};
      if (control->rowPluginName(control->instance, s.row, name, sizeof(name)) != 0) {
        name[sizeof(name) - 1] = 0;  // another instance's answer
        std::memcpy(s.name, name, sizeof(name));
        s.nameKnown = true;
      }
    }
    return s;
  }
  s.state = anyControlIn(numbering) ? LinkState::kWaiting : LinkState::kAlone;
  return s;
}

}  // namespace client
