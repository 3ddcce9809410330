/*
 * Turns the next record that is not deleted into one or two index entries. Deleted records before
 * it are read and counted on the way. The code's length is checked before the table is touched, so
 * a refused record leaves no entry behind.
 */
#include "indexers/binary_record_step.h"

#include <cstring>

#include "common/little_endian.h"
#include "common/program_exit.h"
#include "indexers/exit_status.h"

namespace qz {

using namespace hierarchy_layout;

StepResult BinaryRecordStep::run(ReadFile& hierarchy, uint32_t next_record, ChunkTable& table) {
  StepResult step;
  for (;;) {
    if (hierarchy.read(record_.data(), kSize) < kSize) {
      step.records_ended = true;
      return step;
    }
    if (!is_deleted(record_.data())) break;
    ++step.consumed;
  }
  // With next_record 5 and two deleted records passed over, the number is 7 and consumed ends at
  // 3.
  const uint32_t record_number = next_record + step.consumed;
  ++step.consumed;

  const char* wbs = reinterpret_cast<const char*>(record_.data() + kWbs);
  // A code that fills its field has no NUL, so the scan stops at the field's width.
  const size_t length = strnlen(wbs, kWbsWidth);
  const int32_t viewable_number = get_i32(record_.data(), kViewableNumber);
  const bool second_entry = viewable_number >= 0;
  // The second key is one character longer than the code, so its limit is one lower.
  const size_t longest =
      second_entry ? index_layout::kMaxKeyLength - 1 : index_layout::kMaxKeyLength;
  if (length > longest) {
    out_ << "Record " << record_number << ": WBS code too long for the index\n\n";
    out_.flush();
    throw ProgramExit{builder_exit::kUnindexableRecord};
  }

  const bool positive_rectangle =
      get_i16(record_.data(), kRectX1) > 0 || get_i16(record_.data(), kRectY1) > 0 ||
      get_i16(record_.data(), kRectX2) > 0 || get_i16(record_.data(), kRectY2) > 0;

  EntryBuffer& primary = table.place();
  primary.set_level(static_cast<int8_t>(length));
  primary.set_record_number(record_number);
  primary.set_key(wbs, length);
  primary.set_entry_flag(positive_rectangle ? 0 : 1);

  if (second_entry) {
    const bool no_viewable_item = viewable_number == 0;
    EntryBuffer& second = table.place();
    second.set_level(static_cast<int8_t>(length + 1));
    second.set_record_number(record_number);
    // Code 12 gives the key 12/ or 120, at level 3.
    second.set_key(wbs, length, no_viewable_item ? '/' : '0');
    second.set_entry_flag(no_viewable_item ? 1 : 0);
  }
  return step;
}

}  // namespace qz
