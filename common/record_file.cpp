/*
 * Turns a record number into a byte position, counting hierarchy records from 0 and viewable items
 * from 1, and reads one record there through a shared helper that checks bounds.
 */
#include "record_file.h"

#include "hierarchy_record.h"
#include "viewable_record.h"

namespace qz {
namespace {

size_t read_at(ReadFile& file, int64_t pos, uint8_t* out, size_t n) {
  // Viewable item 0 lands at -228, and a position equal to the size has nothing after it; both
  // give 0 bytes.
  if (pos < 0 || static_cast<uint64_t>(pos) >= file.size()) return 0;
  if (!file.seek(static_cast<uint64_t>(pos))) return 0;
  return file.read(out, n);
}

}  // namespace

uint32_t hierarchy_record_count(ReadFile& file) {
  return static_cast<uint32_t>(file.size() / hierarchy_layout::kSize);
}

size_t read_hierarchy_record(ReadFile& file, uint32_t record_number, uint8_t* out) {
  const int64_t pos = static_cast<int64_t>(record_number) * int64_t{hierarchy_layout::kSize};
  return read_at(file, pos, out, hierarchy_layout::kSize);
}

size_t read_viewable_record(ReadFile& file, int32_t n, uint8_t* out) {
  const int64_t pos = (static_cast<int64_t>(n) - 1) * int64_t{viewable_layout::kSize};
  return read_at(file, pos, out, viewable_layout::kSize);
}

}  // namespace qz
