#pragma once

#include <cstdint>
#include <string>

#include "generator/run_context.h"

namespace qz {

// Reads the next 108-byte entry of the index file into the current index entry (bytes that a
// short read does not deliver keep what they held), rebuilds the entry text from it (entry
// code, then the key; cut to its first character when the read was not whole) and records
// entry_bytes_read, entry_start_pos and entry_end_pos. The caller may reposition the index
// file first.
void read_next_index_entry(RunContext& ctx);

// The entry text of a 108-byte index entry: the four-character entry code computed from its
// level and entry flag (both signed 8-bit) and its record number, followed by its key. Like the
// C string it stands for, the text ends at its first NUL.
std::string index_entry_text(const uint8_t* entry);

}  // namespace qz
