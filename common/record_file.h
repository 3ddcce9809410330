#pragma once

#include <cstdint>

#include "file_system.h"

// Reading the fixed-size records of the hierarchy and viewable item files by number.
namespace qz {

// Whole hierarchy records in the file: its length / 340, as a 32-bit quotient (a trailing
// partial record does not count).
uint32_t hierarchy_record_count(ReadFile& file);

// Reads hierarchy record `record_number` (at record_number * 340) into out (340 bytes).
// Returns the bytes delivered; fewer than 340 means the record is beyond the end.
size_t read_hierarchy_record(ReadFile& file, uint32_t record_number, uint8_t* out);

// Reads viewable item n (at (n - 1) * 228) into out (228 bytes); returns the bytes delivered.
// Positions are computed in 64 bits, so no number wraps onto another record.
size_t read_viewable_record(ReadFile& file, int32_t n, uint8_t* out);

}  // namespace qz
