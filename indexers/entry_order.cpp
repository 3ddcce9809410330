#include "indexers/entry_order.h"

namespace qz {
namespace {

// Position of the first byte where the two keys differ, or of their common NUL when they are
// equal. Bytes compare as unsigned values; a key's NUL is smaller than any character, so a key
// that is a prefix of the other comes first.
size_t first_difference(const unsigned char* a, const unsigned char* b) {
  size_t i = 0;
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
