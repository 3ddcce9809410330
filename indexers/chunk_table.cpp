#include "indexers/chunk_table.h"

#include <algorithm>

namespace qz {

ChunkTable::ChunkTable(size_t slot_count)
    : buffers_(slot_count), slots_(slot_count), prefixed_(slot_count) {
  for (size_t i = 0; i < slot_count; ++i) slots_[i] = &buffers_[i];
}

void ChunkTable::sort_by_key_prefix() {
  for (size_t i = 0; i < entry_count_; ++i) {
    const auto* key = reinterpret_cast<const unsigned char*>(slots_[i]->key());
    uint64_t prefix = 0;
    bool ended = false;
    for (size_t k = 0; k < 8; ++k) {
      ended = ended || key[k] == 0;
      prefix = prefix << 8 | (ended ? 0u : key[k]);
    }
    prefixed_[i] = {prefix, slots_[i]};
  }
  // Prefixes that differ order their keys as the bytes do (a key that ends first has a 0 byte
  // there); where they agree the whole entries decide. Entries that tie in the order are
  // written alike, so their places among themselves do not matter.
  const auto end = prefixed_.begin() + static_cast<std::ptrdiff_t>(entry_count_);
  std::sort(prefixed_.begin(), end, [](const PrefixedSlot& a, const PrefixedSlot& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return text_index_before(*a.entry, *b.entry);
  });
  for (size_t i = 0; i < entry_count_; ++i) slots_[i] = prefixed_[i].entry;
}

bool ChunkTable::sort_by_level_and_stem() {
  for (size_t i = 0; i < entry_count_; ++i) {
    const EntryBuffer& entry = *slots_[i];
    const int stem = binary_order_stem(entry);
    if (stem < 0) return false;
    const auto* key = reinterpret_cast<const unsigned char*>(entry.key());
    // The level's sign bit turned over: the signed levels order as the unsigned numbers do.
    uint64_t prefix = static_cast<uint8_t>(static_cast<uint8_t>(entry.level()) ^ 0x80u);
    for (int k = 0; k < 7; ++k) prefix = prefix << 8 | (k < stem ? key[k] : 0u);
    prefixed_[i] = {prefix, slots_[i]};
  }
  // Numbers that differ order their entries as the binary order does: by level, or, within a
  // level, by a character before the key's last, where the keys decide before the flags.
  // Where they agree the whole entries decide.
  const auto end = prefixed_.begin() + static_cast<std::ptrdiff_t>(entry_count_);
  std::sort(prefixed_.begin(), end, [](const PrefixedSlot& a, const PrefixedSlot& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return binary_index_before(*a.entry, *b.entry);
  });
  for (size_t i = 0; i < entry_count_; ++i) slots_[i] = prefixed_[i].entry;
  return true;
}

void ChunkTable::sort(EntryOrder before) {
  if (before == text_index_before) {
    sort_by_key_prefix();
    return;
  }
  if (before == binary_index_before && sort_by_level_and_stem()) return;
  const auto end = slots_.begin() + static_cast<std::ptrdiff_t>(entry_count_);
  std::sort(slots_.begin(), end,
            [before](const EntryBuffer* a, const EntryBuffer* b) { return before(*a, *b); });
}

}  // namespace qz
