// Sorting a block's MIDI events by deltaFrames. Both paths are stable: events with equal
// deltaFrames keep their arrival order, so a note-off and a note-on at the same frame stay in
// the order the host sent them. Neither allocates: the merge works in a scratch array that the
// caller owns.
#pragma once

#include "framework/midi_event.h"
#include "platform/realtime.h"

namespace framework {

// Lists shorter than this are sorted by insertion, longer ones by merging.
constexpr int kMidiInsertionSortLimit = 64;

void insertionSortByDelta(MidiEventRecord* records, int count) LUMO_REALTIME;
// scratch holds at least count records.
void mergeSortByDelta(MidiEventRecord* records, int count, MidiEventRecord* scratch) LUMO_REALTIME;
// Chooses the path by count.
void sortByDelta(MidiEventRecord* records, int count, MidiEventRecord* scratch) LUMO_REALTIME;

}  // namespace framework
