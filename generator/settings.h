#pragma once

#include <cstdint>

// The 18-byte settings record of the .qzg file.
namespace qz {

struct Settings {
  int8_t column_gap_tenths = 0;
  int8_t colour[6] = {};  // colour_1 .. colour_6
  int8_t viewable_picture_pages = 0;
  int16_t screen_width_px = 0;
  int16_t screen_height_px = 0;
  int8_t row_gap_tenths = 0;
};

}  // namespace qz
