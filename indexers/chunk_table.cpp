#include "indexers/chunk_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace qz {

ChunkTable::ChunkTable(size_t slot_count)
    : buffers_(slot_count), slots_(slot_count), prefixed_(slot_count), sorted_(slot_count) {
  for (size_t i = 0; i < slot_count; ++i) slots_[i] = &buffers_[i];
}

namespace {

// The key's first eight bytes as a number, the first the highest, zero from its NUL on. The
// key field is wider than eight bytes, so the word is read whole.
inline uint64_t key_prefix(const unsigned char* key) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    uint64_t word;
    std::memcpy(&word, key, sizeof word);
    // The lowest flagged byte of the zero-byte test is the key's NUL exactly.
    const uint64_t nuls = (word - kOnes) & ~word & kHighs;
    if (nuls != 0) word &= (nuls & (0 - nuls)) / 0x80u - 1;
    return __builtin_bswap64(word);
  } else {
    uint64_t prefix = 0;
    bool ended = false;
    for (size_t k = 0; k < 8; ++k) {
      ended = ended || key[k] == 0;
      prefix = prefix << 8 | (ended ? 0u : key[k]);
    }
    return prefix;
  }
}

}  // namespace

void ChunkTable::sort_by_key_prefix() {
  const size_t n = entry_count_;
  // One sweep takes the prefixes and counts every byte position's values at once.
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (size_t i = 0; i < n; ++i) {
    const uint64_t prefix = key_prefix(reinterpret_cast<const unsigned char*>(slots_[i]->key()));
    prefixed_[i] = {prefix, slots_[i]};
    for (size_t b = 0; b < 8; ++b) ++counts[b][prefix >> (8 * b) & 0xFF];
  }
  // The prefixes are put in order a byte at a time, the lowest first, each pass keeping the
  // order of the one before among equal bytes; a byte that all entries share moves nothing.
  PrefixedSlot* from = prefixed_.data();
  PrefixedSlot* to = sorted_.data();
  for (size_t b = 0; b < 8; ++b) {
    std::array<uint32_t, 256>& count = counts[b];
    if (n == 0 || count[prefixed_bytes(from[0].prefix, b)] == n) continue;
    uint32_t place = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = place;
      place += here;
    }
    for (size_t i = 0; i < n; ++i) to[count[prefixed_bytes(from[i].prefix, b)]++] = from[i];
    std::swap(from, to);
  }
  // Prefixes that differ order their keys as the bytes do (a key that ends first has a 0 byte
  // there); where they agree the whole entries decide. Entries that tie in the order are
  // written alike, so their places among themselves do not matter.
  size_t i = 0;
  while (i < n) {
    size_t j = i + 1;
    while (j < n && from[j].prefix == from[i].prefix) ++j;
    if (j - i > 1) {
      std::sort(from + i, from + j, [](const PrefixedSlot& a, const PrefixedSlot& b) {
        return text_index_before(*a.entry, *b.entry);
      });
    }
    i = j;
  }
  for (size_t k = 0; k < n; ++k) slots_[k] = from[k].entry;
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
