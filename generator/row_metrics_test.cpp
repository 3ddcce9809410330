#include "generator/row_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qz {
namespace {

// A screen's geometry and the grid planned on it.
struct Screen {
  Geometry geometry;
  PlanGrid grid;
};

// The fit test as the planner asks it: on the grid the row metrics compute right before it.
int fits_after_metrics(Screen& s) {
  s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
  return fits_on_screen(s.grid, s.geometry) ? 1 : 0;
}

// The state of a 640 x 480 screen (80 columns, 60 text rows) as the set-up leaves it, with
// the spacing of a row gap of 1.5 lines and a column gap of one character.
Screen screen_640x480() {
  Screen s;
  s.geometry.text_columns = 80;
  s.geometry.text_rows = 60;
  s.geometry.text_rows_fraction = 0;
  s.geometry.viewable_top = 1.56f;
  s.geometry.bottom_band_top = static_cast<float>(1.95 - 0.025);
  s.geometry.item_area_bottom = static_cast<float>(1.95 + 0.025);
  s.geometry.bottom_band_right_limit = 1.75f;
  s.geometry.viewable_band_right_limit = 1.75f;
  s.grid.row_gap_lines = 1.5f;
  s.grid.min_column_gap_chars = 1.0f;
  return s;
}

// `items` items of width w and height h in rows of `per_row`, as the planner leaves them.
void place_items(Screen& s, int items, int per_row, float w, float h) {
  s.grid.column_width = w;
  s.grid.row_height = h;
  for (int i = 0; i < items; ++i) s.grid.item_heights[i] = h;
  for (int r = 0; r * per_row < items; ++r) s.grid.row_heights[r] = h;
}

struct MetricsCase {
  std::string name;
  int items;
  int per_row;
  bool viewable;
  float row_gap_lines;
  float min_column_gap_chars;
  int row_count, items_per_row;
  double grid_top, row_gap, grid_left, column_gap;
};

TEST(RowMetrics, WorkedExamples) {
  const std::vector<MetricsCase> cases = {
      {"three items in one row", 3, 3, false, 1.5f, 1.0f, 1, 3, 0.991667, 0.95, 0.275, 0.25625},
      {"eight items in two rows", 8, 6, false, 1.5f, 1.0f, 2, 6, 0.658333, 0.616667, 0.025,
       0.03125},
      {"three items below a viewable item", 3, 3, true, 1.5f, 1.0f, 1, 3, 1.625, 0.05, 0.275,
       0.25625},
      // The snapped row gap of 1/60 grows by two whole lines to the 2.5 lines asked for.
      {"row gap grows by whole lines", 3, 3, true, 2.5f, 1.0f, 1, 3, 1.625, 2.5 / 30.0, 0.275,
       0.25625},
      // The snapped column gap of 0.03125 grows by nine characters to pass ten characters.
      {"column gap grows by whole characters", 8, 6, false, 1.5f, 10.0f, 2, 6, 0.658333, 0.616667,
       0.025, 0.25625},
  };
  for (const MetricsCase& c : cases) {
    Screen s = screen_640x480();
    s.grid.is_viewable_screen = c.viewable;
    s.grid.row_gap_lines = c.row_gap_lines;
    s.grid.min_column_gap_chars = c.min_column_gap_chars;
    place_items(s, c.items, c.per_row, 0.29375f, 0.05f);
    s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
    EXPECT_EQ(s.grid.metrics.row_count, c.row_count) << c.name;
    EXPECT_EQ(s.grid.metrics.items_per_row, c.items_per_row) << c.name;
    EXPECT_NEAR(s.grid.metrics.grid_top, c.grid_top, 1e-5) << c.name;
    EXPECT_NEAR(s.grid.metrics.row_gap, c.row_gap, 1e-5) << c.name;
    EXPECT_NEAR(s.grid.metrics.grid_left, c.grid_left, 1e-6) << c.name;
    EXPECT_NEAR(s.grid.metrics.column_gap, c.column_gap, 1e-6) << c.name;
  }
}

TEST(RowMetrics, OneRowCountsTheItemsThatTakeASlot) {
  struct Case {
    std::string name;
    std::vector<float> item_heights;
    bool with_row;
    int items_per_row;
  };
  const std::vector<Case> cases = {
      {"no rows at all: the items are counted", {0.05f, 0.05f, 0.05f}, false, 3},
      {"rectangle items take no slot", {0.05f, 0.001f, 0.05f, 0.001f}, true, 2},
      {"an item just taller than a rectangle takes none", {0.05f, 0.0011f}, true, 1},
      {"the count stops at the first empty entry", {0.05f, 0.0f, 0.05f}, true, 1},
      {"more items than slots: the slot count", std::vector<float>(8, 0.05f), true, 6},
      {"all forty entries are counted", std::vector<float>(40, 0.001f), true, 0},
  };
  for (const Case& c : cases) {
    Screen s = screen_640x480();
    s.grid.column_width = 0.29375f;
    for (size_t i = 0; i < c.item_heights.size(); ++i) s.grid.item_heights[i] = c.item_heights[i];
    if (c.with_row) s.grid.row_heights[0] = 0.05f;
    s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
    EXPECT_EQ(s.grid.metrics.row_count, c.with_row ? 1 : 0) << c.name;
    EXPECT_EQ(s.grid.metrics.items_per_row, c.items_per_row) << c.name;
  }
}

TEST(RowMetrics, RowCountStopsAtTheTableAndAtTheFirstEmptyRow) {
  Screen s = screen_640x480();
  for (float& h : s.grid.row_heights) h = 0.01f;
  s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
  EXPECT_EQ(s.grid.metrics.row_count, 25);
  s.grid.row_heights[3] = 0;
  s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
  EXPECT_EQ(s.grid.metrics.row_count, 3);
}

TEST(RowMetrics, SlotCount) {
  Screen s = screen_640x480();
  const std::vector<std::pair<float, int>> cases = {
      {0.29375f, 6}, {0.0f, 79}, {1.9f, 1}, {1.99f, 0}, {0.001f, 76}};
  for (const auto& [width, slots] : cases) {
    s.grid.column_width = width;
    EXPECT_EQ(slot_count(s.grid, s.geometry), slots) << "column width " << width;
  }
}

// Values far outside the screen end every search and snapping loop after its bound.
TEST(RowMetrics, LoopsStayBoundedOutsideTheScreen) {
  Screen s = screen_640x480();
  s.geometry.text_columns = 1;
  s.geometry.text_rows = 1;
  s.grid.row_heights[0] = 1.0e6f;
  s.grid.item_heights[0] = 1.0e6f;
  s.grid.column_width = 1.0e6f;
  s.grid.row_gap_lines = 1.0e6f;
  s.grid.min_column_gap_chars = 1.0e9f;
  s.grid.metrics = compute_row_metrics(s.grid, s.geometry);
  EXPECT_EQ(s.grid.metrics.row_count, 1);
  EXPECT_EQ(fits_after_metrics(s), 0);
}

// The metrics of a grid are the same whatever grid was asked about before, also one that
// differs from it in a single thing the rows are placed from.
TEST(RowMetrics, TheSameWhateverWasAskedBefore) {
  struct Change {
    const char* name;
    void (*both)(Screen&);  // made to both grids first, when not null
    void (*apply)(Screen&);
  };
  const Change changes[] = {
      {"a row height", nullptr, [](Screen& s) { s.grid.row_heights[1] = 0.3f; }},
      {"a row more", nullptr, [](Screen& s) { s.grid.row_heights[3] = 0.2f; }},
      {"a viewable screen", nullptr, [](Screen& s) { s.grid.is_viewable_screen = true; }},
      {"the row spacing", nullptr, [](Screen& s) { s.grid.row_gap_lines = 20.0f; }},
      {"the text rows", nullptr, [](Screen& s) { s.geometry.text_rows = 30; }},
      {"the fraction of a text row", nullptr,
       [](Screen& s) { s.geometry.text_rows_fraction = 0.5f; }},
      {"the viewable item's band", [](Screen& s) { s.grid.is_viewable_screen = true; },
       [](Screen& s) { s.geometry.viewable_top = 0.9f; }},
  };
  const auto same = [](const RowMetrics& a, const RowMetrics& b) {
    return a.items_per_row == b.items_per_row && a.row_count == b.row_count &&
           a.grid_top == b.grid_top && a.row_gap == b.row_gap && a.grid_left == b.grid_left &&
           a.column_gap == b.column_gap;
  };
  for (const Change& c : changes) {
    Screen base = screen_640x480();
    place_items(base, 9, 3, 0.4f, 0.2f);
    if (c.both) c.both(base);
    Screen changed = base;
    c.apply(changed);

    Screen unrelated = screen_640x480();
    place_items(unrelated, 2, 2, 0.1f, 0.05f);
    (void)compute_row_metrics(unrelated.grid, unrelated.geometry);
    const RowMetrics changed_first = compute_row_metrics(changed.grid, changed.geometry);
    (void)compute_row_metrics(unrelated.grid, unrelated.geometry);
    const RowMetrics base_first = compute_row_metrics(base.grid, base.geometry);
    ASSERT_FALSE(same(changed_first, base_first)) << c.name << ": the change changes nothing";

    EXPECT_TRUE(same(compute_row_metrics(changed.grid, changed.geometry), changed_first)) << c.name;
    EXPECT_TRUE(same(compute_row_metrics(base.grid, base.geometry), base_first)) << c.name;
    EXPECT_TRUE(same(compute_row_metrics(changed.grid, changed.geometry), changed_first)) << c.name;
  }
}

TEST(FitsOnScreen, BottomBandAndScreenEnd) {
  // One row of 0.05 at the cursor (0, 0): grid_top 0.991667, so the row ends at 1.041667.
  auto one_row = [] {
    Screen s = screen_640x480();
    place_items(s, 3, 3, 0.29375f, 0.05f);
    return s;
  };
  Screen base = one_row();
  base.grid.metrics = compute_row_metrics(base.grid, base.geometry);
  const float row_end = static_cast<float>(static_cast<double>(base.grid.row_heights[0]) +
                                           base.grid.metrics.grid_top);
  const float right_edge =
      static_cast<float>(0.29375f + static_cast<double>(base.grid.metrics.grid_left));

  struct Case {
    std::string name;
    float band_top;
    float right_limit;
    int answer;
  };
  const std::vector<Case> cases = {
      {"row ends above the band", row_end + 0.1f, -1.0f, 1},
      {"row ends exactly at the band top, whatever its right edge", row_end, -1.0f, 1},
      {"row reaches into the band, right edge past the limit", std::nextafter(row_end, 0.0f),
       std::nextafter(right_edge, 0.0f), 0},
      {"row reaches into the band, right edge at the limit", std::nextafter(row_end, 0.0f),
       right_edge, 1},
  };
  for (const Case& c : cases) {
    Screen s = one_row();
    s.geometry.bottom_band_top = c.band_top;
    s.geometry.bottom_band_right_limit = c.right_limit;
    EXPECT_EQ(fits_after_metrics(s), c.answer) << c.name;
  }

  // The viewable limit holds on a viewable screen.
  Screen v = screen_640x480();
  v.grid.is_viewable_screen = 1;
  place_items(v, 3, 3, 0.29375f, 0.05f);
  v.geometry.bottom_band_top = 0.0f;
  v.geometry.bottom_band_right_limit = 2.0f;
  v.geometry.viewable_band_right_limit = 0.0f;
  EXPECT_EQ(fits_after_metrics(v), 0) << "viewable band limit";
  v.geometry.viewable_band_right_limit = 2.0f;
  v.geometry.bottom_band_right_limit = 0.0f;
  EXPECT_EQ(fits_after_metrics(v), 1) << "bottom band limit unused on a viewable screen";

  // A row that ends more than 1.98 from the top never fits, band or not.
  Screen deep = screen_640x480();
  place_items(deep, 3, 1, 0.29375f, 1.2f);
  deep.geometry.bottom_band_top = 5.0f;
  deep.grid.cursor.row = 2;
  EXPECT_EQ(fits_after_metrics(deep), 0) << "row past 1.98";

  // The cursor's row: rows above it and their gaps count, beyond the table they are 0.
  Screen rows = screen_640x480();
  place_items(rows, 8, 6, 0.29375f, 0.05f);
  rows.geometry.bottom_band_top = 3.0f;
  rows.grid.cursor.row = 1;
  EXPECT_EQ(fits_after_metrics(rows), 1) << "second row";
  rows.grid.cursor.row = 30;
  EXPECT_EQ(fits_after_metrics(rows), 0) << "row 30 is far below the screen";
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// The edge search counted from the first edge, one edge at a time.
template <class Edge>
int first_edge_above_counted(float value, Edge edge) {
  int k = 1;
  for (int step = 1; step < kMaxLoopSteps && !(value < edge(k)); ++step) ++k;
  return k;
}

TEST(RowMetrics, TheEdgeSearchFindsTheEdgeCountingFromTheFirstFinds) {
  // Line middles and character edges of screens small and large, and a flat table whose edges
  // repeat (the guess may land inside a run of equal edges); values on, between, below and
  // far beyond the edges, and values no edge lies above.
  struct Edges {
    const char* name;
    double per_unit;
    float (*edge)(double per_unit, int k);
  };
  const Edges tables[] = {
      {"line middles", 0.0,
       [](double lines, int k) { return static_cast<float>((k + 0.5) / lines * 2.0); }},
      {"character edges", 0.0,
       [](double columns, int k) { return static_cast<float>(k / columns * 2.0); }},
      {"repeated edges", 0.0,
       [](double columns, int k) { return static_cast<float>((k / 3) * 3 / columns * 2.0); }},
  };
  const double counts[] = {1, 7, 25, 30, 60, 80, 133.5, 1000};
  const float values[] = {-1.0f, 0.0f, 0.001f, 0.0333f, 0.5f, 1.0f, 1.2345f,
                          1.98f, 2.0f, 3.7f,   40.0f,   1e6f, NAN,  INFINITY};
  for (const Edges& table : tables) {
    for (double count : counts) {
      auto edge = [&](int k) { return table.edge(count, k); };
      std::vector<float> probes(std::begin(values), std::end(values));
      for (int k = 0; k < 50; ++k) {
        const float e = edge(k);
        probes.insert(probes.end(), {e, std::nextafter(e, -INFINITY), std::nextafter(e, INFINITY)});
      }
      for (float v : probes) {
        EXPECT_EQ(first_edge_above(v, edge, count / 2.0), first_edge_above_counted(v, edge))
            << table.name << " of " << count << " at " << v;
      }
    }
  }
}

}  // namespace
}  // namespace qz
