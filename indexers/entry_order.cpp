#include "indexers/entry_order.h"

#include <cstring>

namespace qz {

// strcmp and strncmp compare bytes as unsigned char values and stop at the first NUL, which
// is the byte order of the keys.
bool binary_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  if (a.level() != b.level()) return a.level() < b.level();
  const size_t length = a.key_length();
  if (length > 0) {
    const int parent = std::strncmp(a.key(), b.key(), length - 1);
    if (parent != 0) return parent < 0;
  }
  if (a.entry_flag() != b.entry_flag()) return a.entry_flag() < b.entry_flag();
  const int whole = std::strcmp(a.key(), b.key());
  if (whole != 0) return whole < 0;
  return a.record_number() < b.record_number();
}

bool text_index_before(const EntryBuffer& a, const EntryBuffer& b) {
  const int whole = std::strcmp(a.key(), b.key());
  if (whole != 0) return whole < 0;
  return a.record_number() < b.record_number();
}

}  // namespace qz
