#pragma once

#include <optional>

#include "common/file_system.h"
#include "indexers/chunk_table.h"
#include "indexers/entry_order.h"
#include "indexers/run_buffer.h"

// The merge of one pass: the sorted chunk and the run of the preceding pass, element by
// element, into the pass's output. A chunk entry goes first only when it is strictly smaller
// in the order; on a tie, or when it is greater, the previous run's element is taken. So
// before each chunk entry, the previous run gives every element that the chunk entry does not
// come strictly before; after the last one, all it has left. The elements taken are copied as
// they were read, a stretch at a time; the previous run writes its stretch out before a chunk
// entry is written.
//
// PreviousRun offers: bool take_up_to(const EntryBuffer&) (takes every element, from the
// current one on, that the entry does not come strictly before), bool take_rest(), bool
// flush() (writes what was taken); each false when a write of the run failed. EmitChunk:
// bool (const EntryBuffer&), false when the write failed.
namespace qz {

template <class PreviousRun, class EmitChunk>
bool merge_runs(const ChunkTable& chunk, PreviousRun* previous, EmitChunk emit_chunk) {
  for (size_t i = 0; i < chunk.entry_count(); ++i) {
    const EntryBuffer& entry = chunk.entry(i);
    if (previous != nullptr && !(previous->take_up_to(entry) && previous->flush())) return false;
    if (!emit_chunk(entry)) return false;
  }
  return previous == nullptr || (previous->take_rest() && previous->flush());
}

// The merge of a form: its writer for the chunk entries, its reader over the previous run
// (none in a first pass) taking what the merge takes into the same output.
template <class Reader, class Writer>
bool merge_in_form(const ChunkTable& chunk, EntryOrder order, ReadFile* previous, WriteFile& out,
                   RunBlocks* blocks = nullptr) {
  Writer writer(out);
  std::optional<Reader> run;
  if (previous != nullptr) run.emplace(*previous, &out, order, blocks);
  return merge_runs(chunk, run ? &*run : nullptr,
                    [&writer](const EntryBuffer& e) { return writer.emit(e); });
}

}  // namespace qz
