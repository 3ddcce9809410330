#include "generator/screen_planner.h"

#include <algorithm>

#include "common/viewable_record.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"
#include "generator/row_metrics.h"

namespace qz {
namespace {

constexpr size_t kCodeLength = 4;
// Width and height of an item placed at its own rectangle: the single nearest to 0.001.
constexpr float kRectangleItemSize = 0.001f;

bool ends_with(const std::string& text, char c) { return !text.empty() && text.back() == c; }

// An item at its own rectangle, or one too low to be seen, takes no slot.
bool takes_no_slot(float height) { return static_cast<double>(height) - 0.001 < 0.0001; }

// Ends the screen before the current item: the kept column width and row height come back,
// and the rows hold the items before it, every item taking a slot.
void end_before_item(GenerationState& state, int32_t n, float kept_width, float kept_height) {
  LayoutState& l = state.layout;
  l.column_width = kept_width;
  l.row_height = kept_height;
  l.items_per_row = slot_count(state);
  int32_t k = 0;
  for (l.current_row = 0; k < n && l.current_row < kMaxRows; ++l.current_row) {
    state.screen.row_heights[l.current_row] = 0;
    for (l.current_column = 0; k < n && l.current_column < l.items_per_row; ++l.current_column) {
      state.screen.row_heights[l.current_row] = l.row_height;
      ++k;
    }
  }
  state.screen.page_number = static_cast<int16_t>(state.screen.page_number + 1);
}

// Replans items 0 to n into rows of the current slot count. Returns whether every slot fits;
// total receives the height of the rows, accumulated row by row in single precision.
bool replan(GenerationState& state, int32_t n, float& total) {
  LayoutState& l = state.layout;
  float* heights = state.screen.row_heights;
  l.items_per_row = slot_count(state);
  int32_t k = 0;
  total = l.is_viewable_screen ? state.geometry.viewable_top : 0.0f;
  bool ok = true;
  // The conditions read items_per_row, current_row and current_column anew at every test:
  // the fit test recomputes the row metrics, and with them items_per_row.
  for (l.current_row = 0; k <= n && ok; ++l.current_row) {
    const int row = l.current_row;
    if (row >= kMaxRows) {
      ok = false;  // a row beyond the table never fits
    } else {
      heights[row] = 0;
    }
    for (l.current_column = 0; k <= n && l.current_column < l.items_per_row && ok;
         ++l.current_column) {
      if (takes_no_slot(l.item_heights[k])) {
        --l.current_column;
      } else {
        heights[row] = l.row_height;
        ok = fits_on_screen(state) != 0;
        if (!ok) break;
      }
      ++k;
    }
    total = static_cast<float>(static_cast<double>(row_height_at(state, row)) + total);
  }
  if (l.current_column < l.items_per_row) --l.current_row;  // the cursor stays in the last row
  return ok;
}

void set_screen_name(GenerationState& state) {
  const std::string& text = state.entry.entry_text;
  LayoutState& l = state.layout;
  if (text.size() < kCodeLength + 2) {
    l.screen_name = "start_up";
    l.screen_name[2] = static_cast<char>('a' + l.screen_page);
  } else {
    l.screen_name = "PNL_" + text.substr(kCodeLength, text.size() - kCodeLength - 1);
    l.screen_name[2] = static_cast<char>('L' + l.screen_page);
  }
}

}  // namespace

bool same_screen_group(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kCodeLength + 1) return true;  // keys of one character (or none) agree
  return std::equal(a.begin() + kCodeLength, a.end() - 1, b.begin() + kCodeLength);
}

void plan_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  LayoutState& l = state.layout;
  ScreenState& screen = state.screen;
  const std::string& text = state.entry.entry_text;

  // 1. Spacing from the settings.
  l.min_column_gap_chars = static_cast<float>(state.settings.column_gap_tenths / 10.0);
  l.row_gap_lines = static_cast<float>(state.settings.row_gap_tenths / 10.0);

  // 2. The group's first entry.
  std::string group = text;
  l.is_viewable_screen = 0;
  bool picture_page = false;
  l.screen_page = screen.page_number;
  l.document_name.clear();
  l.is_menu_key = 0;
  bool all_rectangles = true;

  // 3. A menu entry followed by an entry of its group is skipped.
  if (ends_with(text, '/')) {
    l.is_menu_key = 1;
    validating_record_reader(ctx);
    read_next_index_entry(ctx);
    if (same_screen_group(text, group)) {
      l.is_menu_key = 0;
      l.screen_start_pos = state.entry.entry_start_pos;
      group = text;
    }
  }

  // 4. A viewable entry comes first without a slot; a .PCX picture may get a page of its own.
  if (l.is_menu_key == 0 && ends_with(text, '0')) {
    l.is_viewable_screen = 1;
    validating_record_reader(ctx);
    read_next_index_entry(ctx);
    if (state.settings.viewable_picture_pages > 0 && same_screen_group(text, group) &&
        is_picture_item(state.item.viewable)) {
      picture_page = true;
      screen.page_number = static_cast<int16_t>(screen.page_number + 1);
    }
  }

  // 5. An empty grid.
  l.grid_top = l.is_viewable_screen ? state.geometry.viewable_top : 0.0f;
  std::fill(std::begin(l.item_heights), std::end(l.item_heights), 0.0f);
  std::fill(std::begin(screen.row_heights), std::end(screen.row_heights), 0.0f);
  l.column_width = 0;
  l.row_height = 0;
  bool measured = false;
  l.items_per_row = 0;
  l.row_count = 0;
  int32_t n = 0;
  l.current_row = 0;
  l.current_column = 0;

  // 6. Measure the group's entries, as many as fit.
  for (;;) {
    if (!same_screen_group(text, group)) {
      screen.page_number = 0;
      break;
    }
    validating_record_reader(ctx);
    float w = kRectangleItemSize;
    float h = kRectangleItemSize;
    if (!has_rectangle(state.item.hierarchy)) {
      const IconSize size = icon_size(ctx);
      w = size.width;
      h = size.height;
      l.has_rectangle = 0;
      measured = true;
      if (!picture_page) all_rectangles = false;
    } else {
      l.has_rectangle = 1;
    }
    if (picture_page && measured) break;

    if (n >= kMaxItems) {
      // No room in the item table: the screen ends before this item.
      end_before_item(state, n, l.column_width, l.row_height);
      break;
    }
    l.item_heights[n] = h;

    const float kept_width = l.column_width;
    const float kept_height = l.row_height;
    bool changed = false;
    if (w > l.column_width) {
      l.column_width = w;
      changed = true;
    }
    if (h > l.row_height) {
      l.row_height = h;
      changed = true;
    }
    l.items_per_row = slot_count(state);
    if (l.items_per_row - 1 < l.current_column) changed = true;  // the current row is full
    if (!changed && fits_on_screen(state) == 0) changed = true;

    if (!changed) {
      ++l.current_column;  // the item takes the next slot of the current row
    } else {
      float total = 0;
      const bool ok = replan(state, n, total);
      if (!(total <= state.geometry.item_area_bottom && ok)) {
        end_before_item(state, n, kept_width, kept_height);
        break;
      }
    }
    read_next_index_entry(ctx);
    ++n;
  }

  // 7. Back to the screen's first entry; the values the screen is emitted with.
  l.screen_end_pos = state.entry.entry_end_pos;
  state.files.index_file->seek(static_cast<uint64_t>(static_cast<uint32_t>(l.screen_start_pos)));
  read_next_index_entry(ctx);
  compute_row_metrics(state);

  // 8. A screen of rectangle items only is one slot in one row.
  if (l.is_menu_key == 0 && all_rectangles) {
    l.items_per_row = 1;
    l.row_count = 1;
  }

  // 9. The screen's name, with its page letter.
  set_screen_name(state);
}

}  // namespace qz
