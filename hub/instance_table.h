// LumoInstanceTable: what one instance offers the others, as plain C functions that take the
// instance's handle. Each instance publishes its table in the hub's object cells (the
// registry's slot); a caller in another library (another build, another runtime) calls only
// through it, never through C++ virtual functions across the boundary.
//
// The table begins with its size and version. A caller that finds a size or version it does
// not know treats the instance as absent: a Client then passes its audio through instead of
// calling a Control it cannot read. A later version adds fields at the end and takes a new
// version number; a reader that knows the later version still reads the earlier ones (their
// size ends before the later fields, which it then treats as absent).
//
// Every function is noexcept: nothing is thrown across the boundary. The Control's services
// are null in a Client's table, the Client's in a Control's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/midi_event.h"
#include "platform/realtime.h"

constexpr std::int32_t kInstanceTableVersion = 4;
enum : std::int32_t { kInstanceTableControl = 0, kInstanceTableClient = 1 };

// What the row linked to a Client does with the Client's blocks (clientRowState).
enum : int {
  kClientRowNone = 0,         // no row of this Control links the Client
  kClientRowPlays = 1,        // its plug-in processes them
  kClientRowEmpty = 2,        // no plug-in is loaded: they pass through
  kClientRowBypassed = 3,     // the row's bypass switch is on: they pass through
  kClientRowOnControl = 4,    // the row is on the Control's own track: they pass through
  kClientRowSwitchedOff = 5,  // the Control is switched off (suspended), its plug-in with it
};

extern "C" {

struct LumoInstanceTable {
  std::int32_t size;     // sizeof the publisher's table
  std::int32_t version;  // kInstanceTableVersion
  std::int32_t kind;     // kInstanceTableControl or kInstanceTableClient
  std::int32_t reserved;
  void* instance;  // the handle every function below takes

  // ---- instance messages (hub/instance_messages.h), on the sender's thread: 1 taken, 0 not
  int (*acceptPut)(void* instance, void* message) noexcept;
  int (*answerGet)(void* instance, void* message) noexcept;

  // ---- the Control's services for its Clients
  // A Client's audio thread: the latency of the row linked to the Client, 0 without one.
  int (*clientLatency)(void* instance, int clientNumber) noexcept LUMO_REALTIME;
  // A Client's audio thread: the Client's MIDI for its row.
  void (*queueClientMidi)(void* instance, int clientNumber, const MidiEventRecord* records,
                          int count) noexcept LUMO_REALTIME;
  // A Client's audio thread: the block through the Client's row; passed through without one.
  void (*processClient)(void* instance, int clientNumber, void** inputs, void** outputs, int numIn,
                        int numOut, int frames, int format) noexcept LUMO_REALTIME;
  // UI thread: the parameter index of row 0's Client link (rows follow it), and the Control's
  // parameters by index (a restored Client relinks the rows that pointed to it).
  int (*clientParameterBase)(void* instance) noexcept;
  float (*getParameter)(void* instance, int index) noexcept;
  void (*setParameter)(void* instance, int index, float value) noexcept;

  // ---- version 2
  // UI thread: the name of the plug-in a row hosts (its library's file name without folder and
  // extension) into text, size bytes, terminated; empty when the row hosts none. 0, leaving
  // text as it was, for a row outside 0..7, a null text or a size below 1; else 1.
  int (*rowPluginName)(void* instance, int row, char* text, int size) noexcept;

  // ---- version 3
  // A Client's audio thread: the tail, in frames, of the plug-in of the row linked to the
  // Client (as the Control last read it on its user-interface thread), 0 without one.
  int (*clientTail)(void* instance, int clientNumber) noexcept LUMO_REALTIME;

  // ---- version 4
  // Any thread: what the row linked to the Client does with its blocks now (kClientRow...).
  int (*clientRowState)(void* instance, int clientNumber) noexcept LUMO_REALTIME;
  // A Client's audio thread: processClient, told which Client calls (client, the caller's own
  // table) so that the row's plug-in asks the Client's host about this block: its transport,
  // its process level, its automation state. A null client, or one whose table has none of
  // the services below, answers the plug-in 0 for each.
  void (*processClientFrom)(void* instance, int clientNumber, void** inputs, void** outputs,
                            int numIn, int numOut, int frames, int format,
                            const LumoInstanceTable* client) noexcept LUMO_REALTIME;
  // The Client's services for the Control row that processes its block, called on the Client's
  // audio thread from inside processClientFrom: its host's answers, asked now. hostTime hands
  // on the host's own time record (a VstTimeInfo, valid for this block) for the flags asked,
  // null when the host gives none.
  const void* (*hostTime)(void* instance, int flags) noexcept LUMO_REALTIME;
  int (*hostProcessLevel)(void* instance) noexcept LUMO_REALTIME;
  int (*hostAutomationState)(void* instance) noexcept LUMO_REALTIME;
};

}  // extern "C"

// The sizes of earlier versions' tables: everything before the next version's fields.
constexpr std::int32_t kInstanceTableVersion2Size =
    static_cast<std::int32_t>(offsetof(LumoInstanceTable, clientTail));
constexpr std::int32_t kInstanceTableVersion3Size =
    static_cast<std::int32_t>(offsetof(LumoInstanceTable, clientRowState));

// The table when it is one this build can read (this version, or version 2 or 3 with its own
// size); null for null, a size or version it does not know, or an unknown kind.
inline const LumoInstanceTable* readableTable(const LumoInstanceTable* table) LUMO_REALTIME {
  if (!table) return nullptr;
  const bool current = table->version == kInstanceTableVersion &&
                       table->size == static_cast<std::int32_t>(sizeof(LumoInstanceTable));
  const bool version2 = table->version == 2 && table->size == kInstanceTableVersion2Size;
  const bool version3 = table->version == 3 && table->size == kInstanceTableVersion3Size;
  if ((!current && !version2 && !version3) ||
      (table->kind != kInstanceTableControl && table->kind != kInstanceTableClient))
    return nullptr;
  return table;
}

// A readable table's tail service; null where its version has none.
inline auto tableClientTail(const LumoInstanceTable* table) LUMO_REALTIME {
  return table && table->version >= 3 ? table->clientTail : nullptr;
}

// A readable table's row state service; null where its version has none.
inline auto tableClientRowState(const LumoInstanceTable* table) LUMO_REALTIME {
  return table && table->version >= 4 ? table->clientRowState : nullptr;
}

// A readable Control table's processClientFrom; null where its version has none.
inline auto tableProcessClientFrom(const LumoInstanceTable* table) LUMO_REALTIME {
  return table && table->version >= 4 ? table->processClientFrom : nullptr;
}

// The host services of a readable Client table: each null where the table's version has none.
struct ClientHostServices {
  const void* (*time)(void* instance, int flags) noexcept LUMO_REALTIME = nullptr;
  int (*processLevel)(void* instance) noexcept LUMO_REALTIME = nullptr;
  int (*automationState)(void* instance) noexcept LUMO_REALTIME = nullptr;
  void* instance = nullptr;
};
inline ClientHostServices tableHostServices(const LumoInstanceTable* table) LUMO_REALTIME {
  ClientHostServices services;
  table = readableTable(table);
  if (!table || table->version < 4 || table->kind != kInstanceTableClient) return services;
  services.time = table->hostTime;
  services.processLevel = table->hostProcessLevel;
  services.automationState = table->hostAutomationState;
  services.instance = table->instance;
  return services;
}

// The table when it is a readable Control's with every service a Client calls.
inline const LumoInstanceTable* controlServices(const LumoInstanceTable* table) LUMO_REALTIME {
  table = readableTable(table);
  if (!table || table->kind != kInstanceTableControl || !table->clientLatency ||
      !table->queueClientMidi || !table->processClient)
    return nullptr;
  return table;
}
