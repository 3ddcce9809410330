#pragma once

#include "generator/generation_state.h"
#include "generator/icon_size.h"

// The fit step of the screen planner: whether one more item fits on the screen being planned,
// from the sizes alone. It reads and changes nothing but the grid it is given.
namespace qz {

// Width and height of an item placed at its own rectangle: the single nearest to 0.001.
inline constexpr float kRectangleItemSize = 0.001f;

struct FitResult {
  bool fits = false;
  // When the item fits, the grid with it: its height in the item table, the column width and
  // row height grown to it, the row metrics and the cursor moved on, one item more. When it
  // does not, the grid the screen ends with, before the item: the column width and row height
  // of the items before it and their rows (the item's height stays in the item table, and the
  // rows of a failed replan that the items before it do not reach keep their heights).
  PlanGrid grid;
};

// Fits the next item, of button size `size`, into `grid` on the screen of `geometry`: into
// the next slot of the current row when nothing grows and that slot lies on the screen, else
// by replanning every item into rows of the new slot count. A screen holds kMaxItems items at
// most.
[[nodiscard]] FitResult fit_next(const PlanGrid& grid, const IconSize& size,
                                 const Geometry& geometry);

}  // namespace qz
