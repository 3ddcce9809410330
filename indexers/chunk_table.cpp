#include "indexers/chunk_table.h"

#include <algorithm>

namespace qz {

ChunkTable::ChunkTable(size_t slot_count) : buffers_(slot_count), slots_(slot_count) {
  for (size_t i = 0; i < slot_count; ++i) slots_[i] = &buffers_[i];
}

void ChunkTable::sort(EntryOrder before) {
  const auto end = slots_.begin() + static_cast<std::ptrdiff_t>(entry_count_);
  std::sort(slots_.begin(), end,
            [before](const EntryBuffer* a, const EntryBuffer* b) { return before(*a, *b); });
}

}  // namespace qz
