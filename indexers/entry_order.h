#pragma once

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
bool binary_index_before(const EntryBuffer& a, const EntryBuffer& b);

// The text index order, for the chunk sort and the merge alike: the whole keys byte by byte as
// unsigned values (a prefix first), then the record number.
bool text_index_before(const EntryBuffer& a, const EntryBuffer& b);

}  // namespace qz
