#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/run_context.h"

// Loading the records of the current index entry into the current hierarchy record and the
// current viewable item record.
namespace qz {

// Reads hierarchy record item_record_number into the current hierarchy record. A short read
// replaces only the bytes it delivers; the rest of the record keeps what it held. Returns the
// bytes delivered.
size_t load_hierarchy_record(GenerationState& state);

// Reads viewable item n into the current viewable item record, in the same way.
size_t load_viewable_record(GenerationState& state, int32_t n);

// The validating record reader: refreshes the entry code, loads the hierarchy record (a record
// beyond the end of the file is reported and generation goes on) and, when the record names a
// viewable item, loads that item and checks it. A viewable item that cannot be read whole,
// carries another number, or is marked damaged ends the run through the damaged-files alert.
void validating_record_reader(RunContext& ctx);

}  // namespace qz
