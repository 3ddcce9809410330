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
void end_before_item(ScreenPlan& plan, const Geometry& geometry, int32_t n, float kept_width,
                     float kept_height) {
  plan.column_width = kept_width;
  plan.row_height = kept_height;
  plan.items_per_row = slot_count(plan, geometry);
  int32_t k = 0;
  for (plan.current_row = 0; k < n && plan.current_row < kMaxRows; ++plan.current_row) {
    plan.row_heights[plan.current_row] = 0;
    for (plan.current_column = 0; k < n && plan.current_column < plan.items_per_row;
         ++plan.current_column) {
      plan.row_heights[plan.current_row] = plan.row_height;
      ++k;
    }
  }
}

// Replans items 0 to n into rows of the current slot count. Returns whether every slot fits;
// total receives the height of the rows, accumulated row by row in single precision.
bool replan(ScreenPlan& plan, const Geometry& geometry, int32_t n, float& total) {
  plan.items_per_row = slot_count(plan, geometry);
  int32_t k = 0;
  total = plan.is_viewable_screen ? geometry.viewable_top : 0.0f;
  bool ok = true;
  // The conditions read items_per_row, current_row and current_column anew at every test: the
  // row metrics computed before each fit test change items_per_row (a screen of one row has as
  // many slots as it has items).
  for (plan.current_row = 0; k <= n && ok; ++plan.current_row) {
    const int row = plan.current_row;
    if (row >= kMaxRows) {
      ok = false;  // a row beyond the table never fits
    } else {
      plan.row_heights[row] = 0;
    }
    plan.current_column = 0;
    while (k <= n && plan.current_column < plan.items_per_row && ok) {
      // An item that takes no slot leaves the column where it is.
      const bool takes_slot = !takes_no_slot(plan.item_heights[k]);
      if (takes_slot) {
        plan.row_heights[row] = plan.row_height;
        compute_row_metrics(plan, geometry);
        ok = fits_on_screen(plan, geometry);
        if (!ok) break;  // the cursor stays at the slot that does not fit
      }
      ++k;
      if (takes_slot) ++plan.current_column;
    }
    total = static_cast<float>(static_cast<double>(row_height_at(plan, row)) + total);
  }
  if (plan.current_column < plan.items_per_row)
    --plan.current_row;  // the cursor stays in the last row
  return ok;
}

// The name of page `page` of the screen group whose first entry text is `text`: its third
// character counts the page, in one byte.
std::string screen_name_of(const std::string& text, int16_t page) {
  std::string name;
  if (text.size() < kCodeLength + 2) {
    name = "start_up";
    name[2] = static_cast<char>('a' + page);
  } else {
    name = "PNL_" + text.substr(kCodeLength, text.size() - kCodeLength - 1);
    name[2] = static_cast<char>('L' + page);
  }
  return name;
}

// A page whose counting byte has come round to 0 has a name that ends before that byte, and
// names repeat after it: reported once per group, with the name of the group's first page; the
// generation goes on and the run ends as one that met damaged data.
void check_page_names(RunContext& ctx, const ScreenPlan& plan, const std::string& text) {
  GenerationState& state = ctx.state;
  if (plan.screen_page == 0) state.screen.page_names_ran_out = false;
  if (plan.screen_name[2] != '\0' || state.screen.page_names_ran_out) return;
  state.screen.page_names_ran_out = true;
  state.damaged_data = true;
  ctx.out << "Too many pages for screen " << screen_name_of(text, 0) << "\n\n";
}

}  // namespace

bool same_screen_group(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kCodeLength + 1) return true;  // keys of one character (or none) agree
  return std::equal(a.begin() + kCodeLength, a.end() - 1, b.begin() + kCodeLength);
}

ScreenPlan plan_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const Geometry& geometry = state.geometry;
  ScreenCounters& screen = state.screen;
  // The entry text of the index cursor, read anew at every use: every read of the next entry
  // changes it.
  const auto entry_text = [&state]() -> const std::string& { return state.entry.entry_text; };

  ScreenPlan plan;
  // Kept from the plan before: where this screen begins, and whether the last item tested
  // was placed at its own rectangle (when this plan tests no item, it stays so).
  plan.screen_start_pos = state.layout.screen_start_pos;
  plan.has_rectangle = state.layout.has_rectangle;

  // Spacing from the settings.
  plan.min_column_gap_chars = static_cast<float>(state.settings.column_gap_tenths / 10.0);
  plan.row_gap_lines = static_cast<float>(state.settings.row_gap_tenths / 10.0);

  // The group the screen shows is the one of its first entry.
  std::string group = entry_text();
  plan.is_viewable_screen = false;
  bool picture_page = false;
  plan.screen_page = screen.page_number;
  plan.document_name.clear();
  plan.is_menu_key = false;
  bool all_rectangles = true;

  // A menu entry followed by an entry of its group is skipped: the screen begins behind it.
  if (ends_with(entry_text(), '/')) {
    plan.is_menu_key = true;
    read_and_check_records(ctx);
    read_next_index_entry(ctx);
    if (same_screen_group(entry_text(), group)) {
      plan.is_menu_key = false;
      plan.screen_start_pos = state.entry.entry_start_pos;
      group = entry_text();
    }
  }

  // A viewable entry comes first without a slot; a .PCX picture may get a page of its own.
  if (!plan.is_menu_key && ends_with(entry_text(), '0')) {
    plan.is_viewable_screen = true;
    read_and_check_records(ctx);
    read_next_index_entry(ctx);
    if (state.settings.viewable_picture_pages > 0 && same_screen_group(entry_text(), group) &&
        is_picture_item(state.item.viewable)) {
      picture_page = true;
      screen.page_number = static_cast<int16_t>(screen.page_number + 1);
    }
  }

  // An empty grid.
  plan.grid_top = plan.is_viewable_screen ? geometry.viewable_top : 0.0f;
  std::fill(std::begin(plan.item_heights), std::end(plan.item_heights), 0.0f);
  std::fill(std::begin(plan.row_heights), std::end(plan.row_heights), 0.0f);
  plan.column_width = 0;
  plan.row_height = 0;
  bool measured = false;
  plan.items_per_row = 0;
  plan.row_count = 0;
  int32_t n = 0;
  plan.current_row = 0;
  plan.current_column = 0;

  // The group's entries, measured one by one, as many as fit on the screen.
  for (;;) {
    if (!same_screen_group(entry_text(), group)) {
      screen.page_number = 0;
      break;
    }
    read_and_check_records(ctx);
    float w = kRectangleItemSize;
    float h = kRectangleItemSize;
    if (!has_rectangle(state.item.hierarchy)) {
      const IconSize size = measure_icon(ctx);
      w = size.width;
      h = size.height;
      plan.has_rectangle = false;
      measured = true;
      if (!picture_page) all_rectangles = false;
    } else {
      plan.has_rectangle = true;
    }
    if (picture_page && measured) break;

    if (n >= kMaxItems) {
      // No room in the item table: the screen ends before this item.
      end_before_item(plan, geometry, n, plan.column_width, plan.row_height);
      screen.page_number = static_cast<int16_t>(screen.page_number + 1);
      break;
    }
    plan.item_heights[n] = h;

    const float kept_width = plan.column_width;
    const float kept_height = plan.row_height;
    bool changed = false;
    if (w > plan.column_width) {
      plan.column_width = w;
      changed = true;
    }
    if (h > plan.row_height) {
      plan.row_height = h;
      changed = true;
    }
    plan.items_per_row = slot_count(plan, geometry);
    if (plan.items_per_row - 1 < plan.current_column) changed = true;  // the current row is full
    if (!changed) {
      compute_row_metrics(plan, geometry);
      if (!fits_on_screen(plan, geometry)) changed = true;
    }

    if (!changed) {
      ++plan.current_column;  // the item takes the next slot of the current row
    } else {
      float total = 0;
      const bool ok = replan(plan, geometry, n, total);
      if (!(total <= geometry.item_area_bottom && ok)) {
        end_before_item(plan, geometry, n, kept_width, kept_height);
        screen.page_number = static_cast<int16_t>(screen.page_number + 1);
        break;
      }
    }
    read_next_index_entry(ctx);
    ++n;
  }

  // Back to the screen's first entry, with the grid the screen is emitted with.
  plan.screen_end_pos = state.entry.entry_end_pos;
  state.files.index_file->seek(static_cast<uint64_t>(static_cast<uint32_t>(plan.screen_start_pos)));
  read_next_index_entry(ctx);
  compute_row_metrics(plan, geometry);

  // A screen of rectangle items only is one slot in one row.
  if (!plan.is_menu_key && all_rectangles) {
    plan.items_per_row = 1;
    plan.row_count = 1;
  }

  // The screen's name, with its page letter, from the entry text of its first entry.
  plan.screen_name = screen_name_of(entry_text(), plan.screen_page);
  check_page_names(ctx, plan, entry_text());
  return plan;
}

}  // namespace qz
