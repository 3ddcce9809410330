#include "generator/screen_fit.h"

#include <cstring>

#include "generator/row_metrics.h"

namespace qz {
namespace {

// An item at its own rectangle, or one too low to be seen, takes no slot.
bool takes_no_slot(float height) { return static_cast<double>(height) - 0.001 < 0.0001; }

// Ends the screen before the current item: the kept column width and row height come back,
// and the rows hold the items before it, every item taking a slot.
void end_before_item(PlanGrid& grid, const Geometry& geometry, int32_t n, float kept_width,
                     float kept_height) {
  grid.column_width = kept_width;
  grid.row_height = kept_height;
  grid.metrics.items_per_row = slot_count(grid, geometry);
  SlotCursor& cursor = grid.cursor;
  int32_t k = 0;
  for (cursor.row = 0; k < n && cursor.row < kMaxRows; ++cursor.row) {
    grid.row_heights[cursor.row] = 0;
    for (cursor.column = 0; k < n && cursor.column < grid.metrics.items_per_row; ++cursor.column) {
      grid.row_heights[cursor.row] = grid.row_height;
      ++k;
    }
  }
}

// Replans items 0 to n into rows of the current slot count. Returns whether every slot fits;
// total receives the height of the rows, accumulated row by row in single precision.
bool replan(PlanGrid& grid, const Geometry& geometry, int32_t n, float& total) {
  RowMetrics& metrics = grid.metrics;
  SlotCursor& cursor = grid.cursor;
  metrics.items_per_row = slot_count(grid, geometry);
  int32_t k = 0;
  total = grid.is_viewable_screen ? geometry.viewable_top : 0.0f;
  bool ok = true;
  // The row metrics depend, while the items are replanned, on the row heights alone (the item
  // heights and the column width stay as they are): they are computed again only when a row
  // height has changed since they were last computed, which happens at the first slot of a row.
  float heights_computed[kMaxRows];
  bool computed = false;
  // The conditions read items_per_row and the cursor anew at every test: the row metrics
  // computed before each fit test change items_per_row (a screen of one row has as many slots
  // as it has items).
  for (cursor.row = 0; k <= n && ok; ++cursor.row) {
    const int row = cursor.row;
    if (row >= kMaxRows) {
      ok = false;  // a row beyond the table never fits
    } else {
      grid.row_heights[row] = 0;
    }
    cursor.column = 0;
    while (k <= n && cursor.column < metrics.items_per_row && ok) {
      // An item that takes no slot leaves the column where it is.
      const bool takes_slot = !takes_no_slot(grid.item_heights[k]);
      if (takes_slot) {
        grid.row_heights[row] = grid.row_height;
        if (!computed ||
            std::memcmp(heights_computed, grid.row_heights, sizeof heights_computed) != 0) {
          metrics = compute_row_metrics(grid, geometry);
          std::memcpy(heights_computed, grid.row_heights, sizeof heights_computed);
          computed = true;
        }
        ok = fits_on_screen(grid, geometry);
        if (!ok) break;  // the cursor stays at the slot that does not fit
      }
      ++k;
      if (takes_slot) ++cursor.column;
    }
    total = static_cast<float>(static_cast<double>(row_height_at(grid, row)) + total);
  }
  if (cursor.column < metrics.items_per_row) --cursor.row;  // the cursor stays in the last row
  return ok;
}

}  // namespace

FitResult fit_next(const PlanGrid& before, const IconSize& size, const Geometry& geometry) {
  FitResult fit{false, before};
  PlanGrid& grid = fit.grid;
  const int32_t n = grid.item_count;
  if (n >= kMaxItems) {
    // No room in the item table: the screen ends before this item.
    end_before_item(grid, geometry, n, grid.column_width, grid.row_height);
    return fit;
  }
  grid.item_heights[n] = size.height;

  bool changed = false;
  if (size.width > grid.column_width) {
    grid.column_width = size.width;
    changed = true;
  }
  if (size.height > grid.row_height) {
    grid.row_height = size.height;
    changed = true;
  }
  grid.metrics.items_per_row = slot_count(grid, geometry);
  if (grid.metrics.items_per_row - 1 < grid.cursor.column) changed = true;  // the row is full
  if (!changed) {
    grid.metrics = compute_row_metrics(grid, geometry);
    if (!fits_on_screen(grid, geometry)) changed = true;
  }

  if (!changed) {
    ++grid.cursor.column;  // the item takes the next slot of the current row
  } else {
    float total = 0;
    const bool ok = replan(grid, geometry, n, total);
    if (!(total <= geometry.item_area_bottom && ok)) {
      end_before_item(grid, geometry, n, before.column_width, before.row_height);
      return fit;
    }
  }
  ++grid.item_count;
  fit.fits = true;
  return fit;
}

}  // namespace qz
