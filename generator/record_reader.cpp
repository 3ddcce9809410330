/*
 * Reads fixed-size records into byte buffers and decodes them into the current item, merging a
 * short read with the record already held. The validating reader chains the two loads: the
 * hierarchy record supplies the number of the viewable item to load next. A short hierarchy read
 * only prints a message, while a bad viewable item raises the alert.
 */
#include "generator/record_reader.h"

#include <cstring>

#include "common/record_file.h"
#include "generator/endings.h"
#include "generator/entry_code_refresh.h"

namespace qz {

size_t load_hierarchy_record(GenerationState& state) {
  uint8_t bytes[hierarchy_layout::kSize];
  const size_t got =
      read_hierarchy_record(*state.files.hierarchy_file, state.item.item_record_number, bytes);
  if (got == 0) return 0;
  if (got < sizeof bytes) {
    // The bytes not delivered keep what the record held.
    uint8_t before[hierarchy_layout::kSize];
    // Encoding the held record gives old bytes for the undelivered tail: if 10 bytes arrive, bytes
    // 0 to 9 are new and the rest are old, so decoding never sees uninitialised bytes.
    encode_hierarchy_record(state.item.hierarchy, before);
    std::memcpy(before, bytes, got);
    std::memcpy(bytes, before, sizeof bytes);
  }
  state.item.hierarchy = decode_hierarchy_record(bytes);
  return got;
}

size_t load_viewable_record(GenerationState& state, int32_t n) {
  uint8_t bytes[viewable_layout::kSize];
  const size_t got = read_viewable_record(*state.files.viewable_file, n, bytes);
  if (got == 0) return 0;
  if (got < sizeof bytes) {
    uint8_t before[viewable_layout::kSize];
    encode_viewable_record(state.item.viewable, before);
    std::memcpy(before, bytes, got);
    std::memcpy(bytes, before, sizeof bytes);
  }
  state.item.viewable = decode_viewable_record(bytes);
  return got;
}

void validating_record_reader(RunContext& ctx) {
  GenerationState& state = ctx.state;
  entry_code_refresh(state);

  if (load_hierarchy_record(state) < hierarchy_layout::kSize) {
    ctx.out << "ERROR trying to read HIERARCHY FILE\n\n";
  }

  // Zero and negative numbers mean no viewable item, and the viewable record then stays as it was.
  const int32_t n = state.item.hierarchy.viewable_number;
  if (n > 0) {
    // A position at or past the end of the file reads nothing: the item cannot be reached.
    if (load_viewable_record(state, n) < viewable_layout::kSize) damaged_files_alert(ctx);
    if (state.item.viewable.item_number != n) damaged_files_alert(ctx);
    // Only this bit is tested; other flags do not matter.
    if (state.item.viewable.flags & kViewableDamagedFlag) damaged_files_alert(ctx);
  }
}

}  // namespace qz
