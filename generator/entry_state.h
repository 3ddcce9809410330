#pragma once

#include <cstdint>
#include <string>

#include "common/index_entry.h"

// The index entry last read: its bytes, the entry text built from it (entry code followed by
// the key) and where in the index file it was read.
namespace qz {

struct EntryState {
  std::string entry_text;
  uint8_t current_entry[index_layout::kSize] = {};  // a short read keeps the bytes it misses
  int16_t entry_bytes_read = 0;
  int32_t entry_start_pos = 0;
  int32_t entry_end_pos = 0;
};

}  // namespace qz
