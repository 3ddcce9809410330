#include "generator/row_metrics.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qz {
namespace {

// Middle of text line k, from the top, in single precision.
float line_middle(const Geometry& g, int k) {
  return static_cast<float>((k + 0.5) / text_lines(g) * 2.0);
}

// Left edge of character column k, in single precision.
float character_edge(const Geometry& g, int k) {
  return static_cast<float>(static_cast<double>(k) / g.text_columns * 2.0);
}

// The nearest multiple of 0.0001 (halves up for values of 0 or more).
float four_decimal_step(float x) {
  return static_cast<float>(std::trunc((static_cast<double>(x) + 0.00005) * 10000.0) / 10000.0);
}

double slot_quotient(const PlanGrid& grid, const Geometry& geometry) {
  const double columns = geometry.text_columns;
  return (2.0 - 1.0 / columns) / (2.0 / columns + static_cast<double>(grid.column_width));
}

// A whole number of slots or rows as a 16-bit value; values the layout cannot reach are held
// at the bounds rather than converted out of range.
int16_t to_int16(double v) {
  if (!(v > -32768.0)) return -32768;
  if (v > 32767.0) return 32767;
  return static_cast<int16_t>(v);
}

// The rows: grid_top, row_gap and row_count, from the row heights and the row spacing, on the
// middles of text lines.
void place_rows(const PlanGrid& l, const Geometry& g, RowMetrics& m) {
  const float* heights = l.row_heights;
  const double lines = text_lines(g);

  // Start at the top (or below the viewable item's band).
  m.grid_top = l.is_viewable_screen ? g.viewable_top : 0.0f;
  int16_t rows = 0;
  if (l.is_viewable_screen) {
    // Rows below the viewable item: the gap from the settings, to four decimals.
    m.row_gap = static_cast<float>(static_cast<double>(l.row_gap_lines) * 10000.0 / g.text_rows);
    m.row_gap = static_cast<float>(std::trunc(static_cast<double>(m.row_gap) + 0.5) / 10000.0);
    while (rows < kMaxRows && heights[rows] > 0) ++rows;
  } else {
    // Rows spread over the height with equal gaps above, between and below them.
    float sum = 0.0f;
    while (rows < kMaxRows && heights[rows] > 0) {
      sum = static_cast<float>(static_cast<double>(heights[rows]) + sum);
      ++rows;
    }
    m.row_gap = static_cast<float>((2.0 - sum) / (rows + 1));
    m.row_gap = four_decimal_step(m.row_gap);
    const float t =
        static_cast<float>((2.0 - ((rows - 1) * static_cast<double>(m.row_gap) + sum)) / 2.0);
    m.grid_top = static_cast<float>(static_cast<double>(t) + m.grid_top);
    m.grid_top = four_decimal_step(m.grid_top);
  }
  m.row_count = rows;

  const double half_row = static_cast<double>(heights[0]) / 2.0;
  auto middle = [&g](int k) { return line_middle(g, k); };
  const double middles_per_unit = lines > 0.0 ? lines / 2.0 : 0.0;

  // The first row's middle moves down to the next line middle strictly below it.
  const float first_middle = static_cast<float>(half_row + m.grid_top);
  m.grid_top =
      static_cast<float>(static_cast<double>(line_middle(
                             g, first_edge_above(first_middle, middle, middles_per_unit))) -
                         half_row);

  // A viewable screen's rows start below the viewable item, and one line lower still.
  if (l.is_viewable_screen) {
    for (int step = 0; step < kMaxLoopSteps && m.grid_top < g.viewable_top; ++step) {
      m.grid_top = static_cast<float>(2.0 / lines + m.grid_top);
    }
    m.grid_top = static_cast<float>(2.0 / lines + m.grid_top);
  }

  // The second row's middle moves up to the line middle at or above it.
  const float second_middle =
      static_cast<float>(static_cast<double>(heights[0]) * 1.5 + m.grid_top + m.row_gap);
  const int k = first_edge_above(second_middle, middle, middles_per_unit);
  const float gap_end = static_cast<float>(static_cast<double>(line_middle(g, k - 1)) - half_row);
  m.row_gap = static_cast<float>(static_cast<double>(gap_end) - heights[0] - m.grid_top);

  // The row gap grows by whole text lines up to the gap the settings ask for.
  const float gmin = static_cast<float>(static_cast<double>(l.row_gap_lines) / lines * 2.0);
  for (int step = 0; step < kMaxLoopSteps && gmin > static_cast<double>(m.row_gap) + 0.00001;
       ++step) {
    m.row_gap = static_cast<float>(1.0 / lines * 2.0 + m.row_gap);
  }
}

// The columns: items_per_row, grid_left and column_gap, from the column width, the rows placed
// and the column spacing, on character boundaries.
void place_columns(const PlanGrid& l, const Geometry& g, RowMetrics& m) {
  // Slots per row; a screen of one row (or none) has as many slots as it has items that take
  // one.
  m.items_per_row = slot_count(l, g);
  if (m.row_count < 2) {
    int16_t count = 0;
    for (int j = 0; j < kMaxItems && l.item_heights[j] > 0; ++j) {
      if (static_cast<double>(l.item_heights[j]) - 0.001 > 0.0001) ++count;
    }
    m.items_per_row = count;
    if (slot_quotient(l, g) < count) m.items_per_row = slot_count(l, g);
  }

  // Columns centred with equal gaps at both sides and between them.
  const double width = l.column_width;
  const int per_row = m.items_per_row;
  m.column_gap = static_cast<float>((2.0 - width * per_row) / (per_row + 1));
  m.column_gap = four_decimal_step(m.column_gap);
  m.grid_left = static_cast<float>(
      (2.0 - ((per_row - 1) * static_cast<double>(m.column_gap) + width * per_row)) / 2.0);
  m.grid_left = four_decimal_step(m.grid_left);

  auto edge = [&g](int k) { return character_edge(g, k); };
  const double edges_per_unit = g.text_columns > 0 ? g.text_columns / 2.0 : 0.0;

  // The first column moves left to the character boundary at or before it.
  m.grid_left = character_edge(g, first_edge_above(m.grid_left, edge, edges_per_unit) - 1);

  // The second column likewise: moved left to the character boundary at or before it.
  const float x = static_cast<float>(static_cast<double>(m.grid_left) + width + m.column_gap);
  const int k = first_edge_above(x, edge, edges_per_unit);
  m.column_gap =
      static_cast<float>(static_cast<double>(character_edge(g, k - 1)) - m.grid_left - width);

  // The column gap grows by whole characters up to the gap the settings ask for.
  const double gmin = static_cast<double>(l.min_column_gap_chars) / g.text_columns * 2.0;
  for (int step = 0; step < kMaxLoopSteps && gmin > m.column_gap; ++step) {
    m.column_gap = static_cast<float>(1.0 / g.text_columns * 2.0 + m.column_gap);
  }
}

}  // namespace

float row_height_at(const PlanGrid& grid, int i) {
  return i >= 0 && i < kMaxRows ? grid.row_heights[i] : 0.0f;
}

int16_t slot_count(const PlanGrid& grid, const Geometry& geometry) {
  return to_int16(std::trunc(slot_quotient(grid, geometry)));
}

namespace {

// The rows depend on the row heights, the row spacing and the screen alone, and they change far
// less often than the rest: the planner asks again for every item it fits into a row whose
// height stays as it was. The rows placed last are kept with what they were placed from, bit
// for bit, and taken again while all of it is the same.
struct PlacedRows {
  bool valid = false;
  float row_heights[kMaxRows] = {};
  bool is_viewable_screen = false;
  uint32_t row_gap_lines = 0;
  int16_t text_rows = 0;
  uint32_t text_rows_fraction = 0;
  uint32_t viewable_top = 0;
  float grid_top = 0;
  float row_gap = 0;
  int16_t row_count = 0;

  bool placed_from(const PlanGrid& l, const Geometry& g) const {
    return valid && is_viewable_screen == l.is_viewable_screen &&
           row_gap_lines == std::bit_cast<uint32_t>(l.row_gap_lines) && text_rows == g.text_rows &&
           text_rows_fraction == std::bit_cast<uint32_t>(g.text_rows_fraction) &&
           viewable_top == std::bit_cast<uint32_t>(g.viewable_top) &&
           std::memcmp(row_heights, l.row_heights, sizeof row_heights) == 0;
  }

  void keep(const PlanGrid& l, const Geometry& g, const RowMetrics& m) {
    valid = true;
    std::memcpy(row_heights, l.row_heights, sizeof row_heights);
    is_viewable_screen = l.is_viewable_screen;
    row_gap_lines = std::bit_cast<uint32_t>(l.row_gap_lines);
    text_rows = g.text_rows;
    text_rows_fraction = std::bit_cast<uint32_t>(g.text_rows_fraction);
    viewable_top = std::bit_cast<uint32_t>(g.viewable_top);
    grid_top = m.grid_top;
    row_gap = m.row_gap;
    row_count = m.row_count;
  }
};

}  // namespace

RowMetrics compute_row_metrics(const PlanGrid& grid, const Geometry& geometry) {
  thread_local PlacedRows last;
  RowMetrics metrics;
  if (last.placed_from(grid, geometry)) {
    metrics.grid_top = last.grid_top;
    metrics.row_gap = last.row_gap;
    metrics.row_count = last.row_count;
  } else {
    place_rows(grid, geometry, metrics);
    last.keep(grid, geometry, metrics);
  }
  place_columns(grid, geometry, metrics);
  return metrics;
}

bool fits_on_screen(const PlanGrid& l, const Geometry& g) {
  const RowMetrics& m = l.metrics;
  const SlotCursor& cursor = l.cursor;
  float y = m.grid_top;
  for (int j = 0; j <= cursor.row; ++j) {
    y = static_cast<float>(static_cast<double>(row_height_at(l, j)) + y);
  }
  const float bottom = static_cast<float>(static_cast<double>(m.row_gap) * cursor.row + y);
  if (static_cast<double>(bottom) > 1.98) return false;
  if (bottom <= g.bottom_band_top) return true;

  const int c = cursor.column;
  const float right_of_widths = static_cast<float>((c + 1) * static_cast<double>(l.column_width));
  const float right =
      static_cast<float>(static_cast<double>(m.column_gap) * c + right_of_widths + m.grid_left);
  const float limit =
      l.is_viewable_screen ? g.viewable_band_right_limit : g.bottom_band_right_limit;
  return !(right > limit);
}

}  // namespace qz
