#pragma once

#include "indexers/chunk_table.h"

// The merge of one pass: the sorted chunk and the run of the preceding pass, element by
// element, into the pass's output. A chunk entry goes first only when it is strictly smaller
// in the order; on a tie, or when it is greater, the previous run's element is taken. The
// elements of the previous run that are taken are copied as they were read, a stretch at a
// time; the previous run writes its stretch out before a chunk entry is written.
//
// PreviousRun offers: bool next() (reads the next element; false at the end of the run),
// bool after(const EntryBuffer&) (the chunk entry comes strictly before the current element),
// bool take() (the current element goes to the output), bool flush() (writes what was taken;
// false when any write of the run failed). EmitChunk: bool (const EntryBuffer&), false when
// the write failed.
namespace qz {

template <class PreviousRun, class EmitChunk>
bool merge_runs(const ChunkTable& chunk, PreviousRun* previous, EmitChunk emit_chunk) {
  const size_t count = chunk.entry_count();
  size_t i = 0;
  bool current = previous != nullptr && previous->next();
  while (i < count || current) {
    if (i < count && (!current || previous->after(chunk.entry(i)))) {
      if (previous != nullptr && !previous->flush()) return false;
      if (!emit_chunk(chunk.entry(i))) return false;
      ++i;
    } else {
      if (!previous->take()) return false;
      current = previous->next();
    }
  }
  return previous == nullptr || previous->flush();
}

}  // namespace qz
