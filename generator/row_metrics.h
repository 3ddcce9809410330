#pragma once

#include <cstdint>

#include "generator/generation_state.h"

// Where the grid of slots lies on the screen being planned: rows on the middles of text lines,
// columns on character boundaries, and whether the slot at the planner's cursor still fits.
namespace qz {

// The most steps any search or snapping loop of the row metrics takes.
inline constexpr int kMaxLoopSteps = 65536;

// Slots per row for the grid's column width: the columns, each followed by a gap of one
// character, that fit into the screen width less half a character.
int16_t slot_count(const PlanGrid& grid, const Geometry& geometry);

// The grid's row metrics (grid_top, row_gap, row_count, items_per_row, grid_left and
// column_gap) from its item and row heights, its column width and spacing, and the screen
// geometry.
[[nodiscard]] RowMetrics compute_row_metrics(const PlanGrid& grid, const Geometry& geometry);

// Whether the slot at the grid's cursor lies on the screen, on the row metrics the grid holds.
// The planner computes the row metrics before every fit test, as the grid moves with every
// item it adds.
bool fits_on_screen(const PlanGrid& grid, const Geometry& geometry);

// Row height at index i, or 0 for an index outside the table.
float row_height_at(const PlanGrid& grid, int i);

}  // namespace qz
