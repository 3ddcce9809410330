/*
 * Turns the screen's pixel size into a text grid, then into band edges on a scale of 2.0;
 * set_text_grid must run first, as set_layout_bands reads what it stores.
 */
#include "generator/screen_geometry.h"

namespace qz {

void set_text_grid(Geometry& g, const Settings& s) {
  g.text_columns = static_cast<int16_t>(s.screen_width_px / 8);
  g.text_rows = static_cast<int16_t>(s.screen_height_px / 8);
  g.text_rows_fraction = static_cast<float>((s.screen_height_px % 8) / 8.0);
}

void set_layout_bands(Geometry& g, double w02, double w18) {
  const double rows = text_lines(g);
  g.bottom_band_right_limit = static_cast<float>((g.text_columns - w02) * 2.0 / g.text_columns);
  g.viewable_band_right_limit = static_cast<float>((g.text_columns - w18) * 2.0 / g.text_columns);
  // The middle of a text row, from the top, kept in double precision.
  double c = (g.text_rows - 2 + 0.5) / rows * 2.0;
  // With 350 pixel rows, 43 text rows and a fraction of 0.75 move the middle from 41.5 to 42.5
  // rows; a fraction of exactly 0.5 leaves it.
  if (g.text_rows_fraction > 0.5) c = (g.text_rows - 1 + 0.5) / rows * 2.0;
  g.bottom_band_top = static_cast<float>(c - 3.0 / rows / 2.0);
  g.item_area_bottom = static_cast<float>(c + 3.0 / rows / 2.0);
}

}  // namespace qz
