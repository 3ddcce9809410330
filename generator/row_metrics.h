#pragma once

#include <cstdint>

#include "generator/generation_state.h"

// Where the grid of slots lies on the screen being planned: rows on the middles of text lines,
// columns on character boundaries, and whether the slot at the planner's cursor still fits.
namespace qz {

// The most steps any search or snapping loop of the row metrics takes.
inline constexpr int kMaxLoopSteps = 65536;

// The smallest k >= 1 for which value < edge(k); after kMaxLoopSteps tries, the last k tried.
// `edges_per_unit` (edges per unit of value, or 0 when unknown) gives a first guess near the
// answer; the edges never go down as k grows, so the search may start at the guess once the
// edge before it is no greater than the value, and finds the k counting from 1 finds.
template <class Edge>
int first_edge_above(float value, Edge edge, double edges_per_unit) {
  int k = 1;
  const double guess = static_cast<double>(value) * edges_per_unit - 2.0;
  if (edges_per_unit > 0.0 && guess > 2.0 && guess < kMaxLoopSteps / 2) {
    k = static_cast<int>(guess);
    while (k > 1 && value < edge(k - 1)) --k;
  }
  while (k < kMaxLoopSteps && !(value < edge(k))) ++k;
  return k;
}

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
