#pragma once

#include "generator/generation_state.h"

namespace qz {

// Rewrites the first four characters of the entry text with the entry code of the current
// index entry and copies its level and record number into item_level and item_record_number.
void entry_code_refresh(GenerationState& state);

}  // namespace qz
