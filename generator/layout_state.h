#pragma once

#include <cstdint>
#include <string>

// The grid of the screen being planned: rows, slots and gaps.
namespace qz {

inline constexpr int kMaxItems = 40;

struct LayoutState {
  float item_heights[kMaxItems] = {};  // each item of the screen, in entry order
  float column_width = 0;              // the widest item of the screen
  float row_height = 0;                // the tallest item of the screen
  int16_t items_per_row = 0;
  int16_t row_count = 0;
  int16_t current_row = 0;
  int16_t current_column = 0;
  int8_t has_rectangle = 0;  // the last item tested is placed at its own rectangle
  int16_t is_viewable_screen = 0;
  int16_t is_menu_key = 0;
  int16_t screen_page = 0;  // the screen's page within its group
  std::string screen_name;
  int32_t screen_start_pos = 0;  // index-file position of the screen's first entry
  int32_t screen_end_pos = 0;    // end of the first entry that is not on the screen
  std::string document_name;
  float grid_top = 0;
  float row_gap = 0;
  float grid_left = 0;
  float column_gap = 0;
  float min_column_gap_chars = 0;
  float row_gap_lines = 0;
};

}  // namespace qz
