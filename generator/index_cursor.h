#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_system.h"
#include "generator/endings.h"
#include "generator/generation_state.h"

// The index cursor: the index entry last read, the entry text built from it, and the
// hierarchy and viewable item records of that entry loaded into the current item.
namespace qz {

// Reads the next 108-byte entry of the index file into the current index entry (bytes that a
// short read does not deliver keep what they held), rebuilds the entry text from it (entry
// code, then the key; cut to its first character when the read was not whole) and records
// entry_bytes_read, entry_start_pos and entry_end_pos. The caller may reposition the index
// file first.
void read_next_index_entry(EntryState& entry, ReadFile& index_file);

// The entry text of a 108-byte index entry: the four-character entry code computed from its
// level and entry flag (both signed 8-bit) and its record number, followed by its key. Like the
// C string it stands for, the text ends at its first NUL.
std::string index_entry_text(const uint8_t* entry);

// Rewrites the first four characters of the entry text with the entry code of the current
// index entry and copies its level and record number into item_level and item_record_number.
void refresh_entry_code(EntryState& entry, ItemState& item);

// Reads hierarchy record item_record_number into the current hierarchy record. A short read
// replaces only the bytes it delivers; the rest of the record keeps what it held. Returns the
// bytes delivered.
size_t load_hierarchy_record(ReadFile& hierarchy_file, ItemState& item);

// Reads viewable item n into the current viewable item record, in the same way.
size_t load_viewable_record(ReadFile& viewable_file, int32_t n, ItemState& item);

// The validating record reader: refreshes the entry code, loads the hierarchy record (a record
// beyond the end of the file is reported, `damaged_data` is set and generation goes on) and,
// when the record names a viewable item, loads that item and checks it. A viewable item that
// cannot be read whole, carries another number, or is marked damaged ends the run through the
// damaged-files alert.
void read_and_check_records(const OpenFiles& files, EntryState& entry, ItemState& item,
                            bool& damaged_data, const Endings& endings);

}  // namespace qz
