#include "indexers/entry_order.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qz {
namespace {

// Position of the first byte where the two keys differ, or of their common NUL when they are
// equal. Bytes compare as unsigned values; a key's NUL is smaller than any character, so a key
// that is a prefix of the other comes first.
//
// The keys lie in fields of 101 bytes: eight bytes are compared at a time while a whole word
// lies inside the field, the first byte that differs or ends a's key found in the word by the
// exact byte tests below (a word's bytes in memory order: little-endian only).
size_t first_difference(const unsigned char* a, const unsigned char* b) {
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

const unsigned char* bytes_of(const char* key) {
  return reinterpret_cast<const unsigned char*>(key);
}

}  // namespace

bool binary_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  if (a.level() != b.level()) return a.level() < b.level();
  const unsigned char* ka = bytes_of(a.key());
  const unsigned char* kb = bytes_of(b.key());
  const size_t i = first_difference(ka, kb);
  const bool keys_differ = ka[i] != kb[i];
  // The keys differ within the first L - 1 characters of a's key (L its length) when a's key
  // goes on for at least two more characters from the first difference.
  if (keys_differ && ka[i] != 0 && ka[i + 1] != 0) return ka[i] < kb[i];
  if (a.entry_flag() != b.entry_flag()) return a.entry_flag() < b.entry_flag();
  if (keys_differ) return ka[i] < kb[i];
  return a.record_number() < b.record_number();
}

bool text_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  const unsigned char* ka = bytes_of(a.key());
  const unsigned char* kb = bytes_of(b.key());
  const size_t i = first_difference(ka, kb);
  if (ka[i] != kb[i]) return ka[i] < kb[i];
  return a.record_number() < b.record_number();
}

}  // namespace qz
