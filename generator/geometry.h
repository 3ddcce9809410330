#pragma once

#include <cstdint>

// The target screen as the settings describe it, and the bands of the screen that the
// set-up derives from it. Reals are held in single precision, as they are stored.
namespace qz {

struct Geometry {
  int16_t text_columns = 0;
  int16_t text_rows = 0;
  float text_rows_fraction = 0;
  int16_t display_depth_factor = 0;
  float bottom_band_right_limit = 0;
  float viewable_band_right_limit = 0;
  float bottom_band_top = 0;
  float item_area_bottom = 0;
  float viewable_top = 0;
  float full_width = 0;
};

// The screen height in text lines, fraction included.
inline double text_lines(const Geometry& g) {
  return static_cast<double>(g.text_rows) + static_cast<double>(g.text_rows_fraction);
}

}  // namespace qz
