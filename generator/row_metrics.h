#pragma once

#include <cstdint>

#include "generator/generation_state.h"

// Where the grid of slots lies on the screen being planned: rows on the middles of text lines,
// columns on character boundaries, and whether the slot at the planner's cursor still fits.
namespace qz {

// The most steps any search or snapping loop of the row metrics takes.
inline constexpr int kMaxLoopSteps = 65536;

// Slots per row for the current column width: the columns, each followed by a gap of one
// character, that fit into the screen width less half a character.
int16_t slot_count(const GenerationState& state);

// Sets grid_top, row_gap, row_count, items_per_row, grid_left and column_gap from the item
// and row heights, the column width and the screen geometry.
void compute_row_metrics(GenerationState& state);

// Recomputes the row metrics, then answers 1 when the slot (current_row, current_column)
// lies on the screen, 0 when it does not.
int fits_on_screen(GenerationState& state);

// Row height at index i, or 0 for an index outside the table.
float row_height_at(const GenerationState& state, int i);

}  // namespace qz
