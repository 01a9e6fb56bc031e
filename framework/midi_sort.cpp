#include "framework/midi_sort.h"

namespace framework {

void insertionSortByDelta(MidiEventRecord* records, int count) {
  for (int i = 1; i < count; ++i) {
    const MidiEventRecord e = records[i];
    int j = i - 1;
    while (j >= 0 && records[j].deltaFrames > e.deltaFrames) {
      records[j + 1] = records[j];
      --j;
    }
    records[j + 1] = e;
  }
}

void mergeSortByDelta(MidiEventRecord* records, int count, MidiEventRecord* scratch) {
  if (count < 2) return;
  // The first half is the smaller one when the count is odd.
  const int first = count / 2;
  const int second = count - first;
  sortByDelta(records, first, scratch);
  sortByDelta(records + first, second, scratch);
  // Halves already in order (the usual case: hosts send events in time order) need no merge.
  if (records[first - 1].deltaFrames <= records[first].deltaFrames) return;
  int a = 0, b = first, out = 0;
  while (a < first && b < count) {
    // Take from the first half on equal values: that keeps arrival order.
    if (records[a].deltaFrames <= records[b].deltaFrames)
      scratch[out++] = records[a++];
    else
      scratch[out++] = records[b++];
  }
  while (a < first) scratch[out++] = records[a++];
  while (b < count) scratch[out++] = records[b++];
  for (int i = 0; i < count; ++i) records[i] = scratch[i];
}

void sortByDelta(MidiEventRecord* records, int count, MidiEventRecord* scratch) {
  if (count < kMidiInsertionSortLimit)
    insertionSortByDelta(records, count);
  else
    mergeSortByDelta(records, count, scratch);
}

}  // namespace framework
