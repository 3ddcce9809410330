#include "generator/screen_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/row_metrics.h"

namespace qz {
namespace {

// A 640 x 480 screen (80 columns, 60 text rows) with fields of 10 columns at the right of
// the bottom band, and the spacing of a row gap of 1.5 lines and a column gap of one
// character.
Geometry screen_640x480() {
  Geometry g;
  g.text_columns = 80;
  g.text_rows = 60;
  g.viewable_top = 1.56f;
  g.bottom_band_right_limit = static_cast<float>(70 * 2.0 / 80);
  g.viewable_band_right_limit = g.bottom_band_right_limit;
  const double c = 58.5 / 60.0 * 2.0;
  g.bottom_band_top = static_cast<float>(c - 3.0 / 60.0 / 2.0);
  g.item_area_bottom = static_cast<float>(c + 3.0 / 60.0 / 2.0);
  return g;
}

PlanGrid empty_grid() {
  PlanGrid grid;
  grid.min_column_gap_chars = 1.0f;
  grid.row_gap_lines = 1.5f;
  return grid;
}

// Text buttons of 3 and 5 characters, a picture of 100 x 100 pixels, a picture too wide for
// one row and a picture too tall for the screen, an item at its own rectangle.
const IconSize kAbc{0.11875f, 0.05f};
const IconSize kAbcde{0.16875f, 0.05f};
const IconSize kPicture{0.3125f, static_cast<float>(100 * 2.0 / 480)};
const IconSize kWide{1.875f, static_cast<float>(440 * 2.0 / 480)};
const IconSize kTall{1.5f, static_cast<float>(470 * 2.0 / 480)};
const IconSize kRectangle{kRectangleItemSize, kRectangleItemSize};

struct FitCase {
  std::string name;
  std::vector<IconSize> sizes;  // fitted one after the other until one does not fit
  int fitted;                   // how many fit
  float column_width;           // of the grid the screen ends with
  float row_height;
  int row_count;  // of the row metrics computed on that grid, as the planner ends
  int items_per_row;
};

TEST(FitNext, ItemsFitUntilOneDoesNot) {
  const std::vector<FitCase> cases = {
      {"three text buttons in one row", {kAbc, kAbc, kAbc}, 3, 0.11875f, 0.05f, 1, 3},
      {"a wider button widens the columns", {kAbc, kAbc, kAbcde}, 3, 0.16875f, 0.05f, 1, 3},
      {"twenty pictures, five to a row; the 21st ends the screen",
       std::vector<IconSize>(26, kPicture), 20, 0.3125f, kPicture.height, 5, 5},
      {"a wide item that no longer fits is undone, its height kept in the item table",
       {kAbc, kAbc, kWide, kAbc},
       2,
       0.11875f,
       0.05f,
       1,
       3},
      {"a first item too large for the screen ends it before the item",
       {kTall, kAbc},
       0,
       0.0f,
       0.0f,
       1,
       1},
      {"rectangle items take no slot and fill the item table",
       std::vector<IconSize>(45, kRectangle), 40, kRectangleItemSize, kRectangleItemSize, 1, 0},
  };
  const Geometry g = screen_640x480();
  for (const FitCase& c : cases) {
    PlanGrid grid = empty_grid();
    int fitted = 0;
    for (const IconSize& size : c.sizes) {
      const FitResult fit = fit_next(grid, size, g);
      grid = fit.grid;
      if (!fit.fits) break;
      ++fitted;
      EXPECT_EQ(grid.item_count, fitted) << c.name;
    }
    EXPECT_EQ(fitted, c.fitted) << c.name;
    EXPECT_FLOAT_EQ(grid.column_width, c.column_width) << c.name;
    EXPECT_FLOAT_EQ(grid.row_height, c.row_height) << c.name;
    const RowMetrics m = compute_row_metrics(grid, g);
    EXPECT_EQ(m.row_count, c.row_count) << c.name;
    EXPECT_EQ(m.items_per_row, c.items_per_row) << c.name;
  }
}

// The cursor as the fit step leaves it (and qzproto.f04 reads it): an item that fits into the
// next slot of its row moves it on by one; a replan leaves it behind the last item, in the
// row below when the last row is full. The first item is replanned into a row of one slot
// (a screen of one row has as many slots as items), so the cursor goes below it, and the next
// items move on from there until the sixth is replanned into the second row of five.
TEST(FitNext, TheCursorMovesSlotBySlot) {
  const Geometry g = screen_640x480();
  PlanGrid grid = empty_grid();
  const std::vector<SlotCursor> after = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 1}};
  for (size_t i = 0; i < after.size(); ++i) {
    const FitResult fit = fit_next(grid, kPicture, g);
    ASSERT_TRUE(fit.fits) << "item " << i;
    grid = fit.grid;
    EXPECT_EQ(grid.cursor.row, after[i].row) << "item " << i;
    EXPECT_EQ(grid.cursor.column, after[i].column) << "item " << i;
  }
}

// The fit step reads only the grid it is given: the same grid and size give the same answer,
// and the grid given stays as it was.
TEST(FitNext, LeavesTheGridItIsGivenAsItWas) {
  const Geometry g = screen_640x480();
  PlanGrid grid = empty_grid();
  for (int i = 0; i < 19; ++i) grid = fit_next(grid, kPicture, g).grid;
  const PlanGrid kept = grid;
  const FitResult first = fit_next(grid, kWide, g);
  const FitResult second = fit_next(grid, kWide, g);
  EXPECT_FALSE(first.fits);
  EXPECT_EQ(first.grid.cursor.row, second.grid.cursor.row);
  EXPECT_EQ(first.grid.cursor.column, second.grid.cursor.column);
  EXPECT_EQ(grid.item_count, kept.item_count);
  EXPECT_EQ(grid.column_width, kept.column_width);
  EXPECT_EQ(grid.item_heights[19], 0.0f);
}

}  // namespace
}  // namespace qz
