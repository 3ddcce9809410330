#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "indexers/entry_buffer.h"
#include "indexers/entry_order.h"

// The chunk table: a fixed number of slots, each owning one index entry buffer, all allocated
// once and reused by every pass. Sorting exchanges the slots' references to their buffers,
// never the 108-byte entries themselves. In the text index order, each entry's first eight
// key bytes are taken once as a number beside its reference, and the sort compares those,
// the whole entries only where they agree; in the binary order, its level and the first
// characters of its key but the last.
namespace qz {

class ChunkTable {
 public:
  explicit ChunkTable(size_t slot_count = 0);
  // Slots point into the table's own buffers: a table can be moved, not copied.
  ChunkTable(const ChunkTable&) = delete;
  ChunkTable& operator=(const ChunkTable&) = delete;
  ChunkTable(ChunkTable&&) = default;
  ChunkTable& operator=(ChunkTable&&) = default;

  size_t slot_count() const { return slots_.size(); }
  // Entries placed by the current pass.
  size_t entry_count() const { return entry_count_; }
  size_t free_slots() const { return slots_.size() - entry_count_; }

  // Empties the table for a new pass.
  void clear() { entry_count_ = 0; }
  // The buffer of the next free slot, which now counts as placed. There must be a free slot.
  EntryBuffer& place() { return *slots_[entry_count_++]; }
  // Sorts the placed entries into the order.
  void sort(EntryOrder before);
  // The placed entry at position i (after sort, in sorted order).
  const EntryBuffer& entry(size_t i) const { return *slots_[i]; }

 private:
  struct PrefixedSlot {
    uint64_t prefix;  // the key's first eight bytes, the first the highest, zero from its NUL
    EntryBuffer* entry;
  };
  // The text index order's sort: the prefixes are ordered by their bytes, the lowest first
  // (none moved by a byte that every entry shares), and entries with equal prefixes by the
  // whole order.
  void sort_by_key_prefix();
  static size_t prefixed_bytes(uint64_t prefix, size_t b) { return prefix >> (8 * b) & 0xFF; }
  // The binary order's sort, for entries whose keys are as long as their levels say (as every
  // entry a builder makes): the level and the key's characters before its last (at most seven,
  // binary_order_stem) are taken once as a number beside each reference. False, with nothing
  // sorted, when a key is shorter than that.
  bool sort_by_level_and_stem();

  std::vector<EntryBuffer> buffers_;
  std::vector<EntryBuffer*> slots_;
  std::vector<PrefixedSlot> prefixed_;  // for the sorts on a number taken once
  std::vector<PrefixedSlot> sorted_;    // the other side of the text order's byte passes
  size_t entry_count_ = 0;
};

}  // namespace qz
