#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "indexers/entry_buffer.h"

// The orders in which the index builders sort their chunks and merge their runs. Each is a
// strict "comes before" test; an entry that does not come before another ties with it or
// follows it.
namespace qz {

using EntryOrder = bool (*)(const EntryBuffer& a, const EntryBuffer& b);

// The binary index order: level (signed); then the keys without their last character; then
// the entry flag (0 first); then the whole keys; then the record number. Keys compare byte by
// byte as unsigned values, a key that is a prefix of the other first. Within one level this
// keeps together the entries whose keys agree in all but the last character.
inline bool binary_index_before(const EntryBuffer& a, const EntryBuffer& b);

// The text index order, for the chunk sort and the merge alike: the whole keys byte by byte as
// unsigned values (a prefix first), then the record number.
inline bool text_index_before(const EntryBuffer& a, const EntryBuffer& b);

// Defined here, so that a sort or a merge that knows its order compares without a call.
namespace order_detail {

// Position of the first byte where the two keys differ, or of their common NUL when they are
// equal. Bytes compare as unsigned values; a key's NUL is smaller than any character, so a key
// that is a prefix of the other comes first.
//
// The keys lie in fields of 101 bytes: eight bytes are compared at a time while a whole word
// lies inside the field, the first byte that differs or ends a's key found in the word by the
// exact byte tests below (a word's bytes in memory order: little-endian only).
inline size_t first_difference(const unsigned char* a, const unsigned char* b) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    for (; i + 8 <= index_layout::kKeyWidth; i += 8) {
      uint64_t wa;
      uint64_t wb;
      std::memcpy(&wa, a + i, sizeof wa);
      std::memcpy(&wb, b + i, sizeof wb);
      const uint64_t x = wa ^ wb;
      const uint64_t differ = (((x & kLows) + kLows) | x) & kHighs;
      const uint64_t nul = ~(((wa & kLows) + kLows) | wa) & kHighs;
      if ((differ | nul) != 0) {
        return i + static_cast<size_t>(std::countr_zero(differ | nul)) / 8;
      }
    }
  }
  while (a[i] == b[i] && a[i] != 0) ++i;
  return i;
}

inline const unsigned char* bytes_of(const char* key) {
  return reinterpret_cast<const unsigned char*>(key);
}

}  // namespace order_detail

inline bool binary_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  if (a.level() != b.level()) return a.level() < b.level();
  const unsigned char* ka = order_detail::bytes_of(a.key());
  const unsigned char* kb = order_detail::bytes_of(b.key());
  const size_t i = order_detail::first_difference(ka, kb);
  const bool keys_differ = ka[i] != kb[i];
  // The keys differ within the first L - 1 characters of a's key (L its length) when a's key
  // goes on for at least two more characters from the first difference.
  if (keys_differ && ka[i] != 0 && ka[i + 1] != 0) return ka[i] < kb[i];
  if (a.entry_flag() != b.entry_flag()) return a.entry_flag() < b.entry_flag();
  if (keys_differ) return ka[i] < kb[i];
  return a.record_number() < b.record_number();
}

inline bool text_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  const unsigned char* ka = order_detail::bytes_of(a.key());
  const unsigned char* kb = order_detail::bytes_of(b.key());
  const size_t i = order_detail::first_difference(ka, kb);
  if (ka[i] != kb[i]) return ka[i] < kb[i];
  return a.record_number() < b.record_number();
}

// The characters of the entry's key before its last, by its level, that the binary order
// lets decide alone between entries of that level (at most seven): where two such keys first
// differ among them, both go on past that character, so the difference decides before the
// flags. -1 when the key ends among them or right after, so that they are not its own.
inline int binary_order_stem(const EntryBuffer& e) {
  const int level = e.level();
  if (level < 2) return 0;
  const int stem = level - 1 < 7 ? level - 1 : 7;
  const char* key = e.key();
  for (int k = 0; k <= stem; ++k) {
    if (key[k] == 0) return -1;
  }
  return stem;
}

// The binary order of one entry against many (a merge's chunk entry against the run's): the
// entry's level and the characters of its key before the last (at most seven) are taken once.
// Where the other entry has the same level and its key differs among those characters, that
// difference decides, as the whole order would decide it; otherwise the whole order decides.
// An entry with no such characters (binary_order_stem) is always compared whole.
class BinaryOrderFrom {
 public:
  explicit BinaryOrderFrom(const EntryBuffer& a) : a_(a) {
    const int stem = binary_order_stem(a);
    if (std::endian::native != std::endian::little || stem <= 0) return;
    mask_ = ~uint64_t{0} >> (64 - 8 * stem);
    std::memcpy(&stem_, a.key(), sizeof stem_);
    stem_ &= mask_;
  }

  // Whether the entry comes before b.
  bool before(const EntryBuffer& b) const {
    if (a_.level() != b.level()) return a_.level() < b.level();
    if (mask_ != 0) {
      uint64_t word;
      std::memcpy(&word, b.key(), sizeof word);
      const uint64_t differ = (word & mask_) ^ stem_;
      if (differ != 0) {
        const size_t i = static_cast<size_t>(std::countr_zero(differ)) / 8;
        return order_detail::bytes_of(a_.key())[i] < order_detail::bytes_of(b.key())[i];
      }
    }
    return binary_index_before(a_, b);
  }

 private:
  const EntryBuffer& a_;
  uint64_t mask_ = 0;  // the stem's bytes in a word read from the key (memory order)
  uint64_t stem_ = 0;
};

}  // namespace qz
