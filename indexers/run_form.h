#pragma once

#include "common/file_system.h"
#include "indexers/chunk_table.h"
#include "indexers/entry_order.h"
#include "indexers/run_buffer.h"

// The form in which a builder writes its runs and its index file, and reads its runs back:
// binary entries for the binary index, lines for the text index.
namespace qz {

class RunForm {
 public:
  virtual ~RunForm() = default;
  // Merges the sorted chunk with the previous run (none in a first pass) into out, in the
  // order, as run_merge.h tells. False when a write failed.
  // `blocks` lends the read storage for the previous run (none: the reader allocates its own).
  virtual bool merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous, WriteFile& out,
                     RunBlocks* blocks) const = 0;
  bool merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous, WriteFile& out) const {
    return merge(chunk, order, previous, out, nullptr);
  }
};

}  // namespace qz
