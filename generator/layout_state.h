#pragma once

#include <cstdint>
#include <string>

// The grid of the screen being planned: rows, slots and gaps. The screen planner and the row
// metrics set these values; the screen and row loops, the item emitter and the substitution
// codes read them. Distances are in screen units (the screen is 2.0 wide and 2.0 high), from
// the top or the left edge.
namespace qz {

inline constexpr int kMaxItems = 40;

struct LayoutState {
  float item_heights[kMaxItems] = {};  // each item of the screen, in entry order
  float column_width = 0;              // the widest item of the screen
  float row_height = 0;                // the tallest item of the screen
  int16_t items_per_row = 0;           // slots per row (code "&")
  int16_t row_count = 0;               // rows of the screen (code "%")
  // While planning, the slot the next item would take; while emitting, the row (code "#")
  // and the slot within it (code "$") of the item being written.
  int16_t current_row = 0;
  int16_t current_column = 0;
  int8_t has_rectangle = 0;  // the last item tested is placed at its own rectangle
  int16_t is_viewable_screen = 0;
  int16_t is_menu_key = 0;
  int16_t screen_page = 0;         // the screen's page within its group
  std::string screen_name;         // "start_up" or "PNL_" + parent WBS code, page letter third
  int32_t screen_start_pos = 0;    // index-file position of the screen's first entry
  int32_t screen_end_pos = 0;      // end of the first entry that is not on the screen
  std::string document_name;       // pathname of the screen's document item (code "V")
  float grid_top = 0;              // top edge of the first row
  float row_gap = 0;               // gap between two rows
  float grid_left = 0;             // left edge of the first column
  float column_gap = 0;            // gap between two columns
  float min_column_gap_chars = 0;  // settings: smallest column gap, in characters
  float row_gap_lines = 0;         // settings: row spacing, in text lines
};

}  // namespace qz
