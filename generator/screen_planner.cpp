#include "generator/screen_planner.h"

#include <algorithm>

#include "common/viewable_record.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"
#include "generator/row_metrics.h"
#include "generator/run_context.h"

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
void end_before_item(PlanGrid& grid, const Geometry& geometry, int32_t n, float kept_width,
                     float kept_height) {
  grid.column_width = kept_width;
  grid.row_height = kept_height;
  grid.metrics.items_per_row = slot_count(grid, geometry);
  SlotCursor& cursor = grid.cursor;
  int32_t k = 0;
  for (cursor.row = 0; k < n && cursor.row < kMaxRows; ++cursor.row) {
    grid.row_heights[cursor.row] = 0;
    for (cursor.column = 0; k < n && cursor.column < grid.metrics.items_per_row; ++cursor.column) {
      grid.row_heights[cursor.row] = grid.row_height;
      ++k;
    }
  }
}

// Replans items 0 to n into rows of the current slot count. Returns whether every slot fits;
// total receives the height of the rows, accumulated row by row in single precision.
bool replan(PlanGrid& grid, const Geometry& geometry, int32_t n, float& total) {
  RowMetrics& metrics = grid.metrics;
  SlotCursor& cursor = grid.cursor;
  metrics.items_per_row = slot_count(grid, geometry);
  int32_t k = 0;
  total = grid.is_viewable_screen ? geometry.viewable_top : 0.0f;
  bool ok = true;
  // The conditions read items_per_row and the cursor anew at every test: the row metrics
  // computed before each fit test change items_per_row (a screen of one row has as many slots
  // as it has items).
  for (cursor.row = 0; k <= n && ok; ++cursor.row) {
    const int row = cursor.row;
    if (row >= kMaxRows) {
      ok = false;  // a row beyond the table never fits
    } else {
      grid.row_heights[row] = 0;
    }
    cursor.column = 0;
    while (k <= n && cursor.column < metrics.items_per_row && ok) {
      // An item that takes no slot leaves the column where it is.
      const bool takes_slot = !takes_no_slot(grid.item_heights[k]);
      if (takes_slot) {
        grid.row_heights[row] = grid.row_height;
        metrics = compute_row_metrics(grid, geometry);
        ok = fits_on_screen(grid, geometry);
        if (!ok) break;  // the cursor stays at the slot that does not fit
      }
      ++k;
      if (takes_slot) ++cursor.column;
    }
    total = static_cast<float>(static_cast<double>(row_height_at(grid, row)) + total);
  }
  if (cursor.column < metrics.items_per_row) --cursor.row;  // the cursor stays in the last row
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
void check_page_names(const ScreenPlan& plan, const std::string& text, ScreenCounters& counters,
                      bool& damaged_data, std::ostream& out) {
  if (plan.screen_page == 0) counters.page_names_ran_out = false;
  if (plan.screen_name[2] != '\0' || counters.page_names_ran_out) return;
  counters.page_names_ran_out = true;
  damaged_data = true;
  out << "Too many pages for screen " << screen_name_of(text, 0) << "\n\n";
}

}  // namespace

bool same_screen_group(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kCodeLength + 1) return true;  // keys of one character (or none) agree
  return std::equal(a.begin() + kCodeLength, a.end() - 1, b.begin() + kCodeLength);
}

ScreenPlan plan_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const Geometry& geometry = state.setup.geometry;
  const Settings& settings = state.setup.settings;
  ScreenCounters& counters = state.counters;
  ReadFile& index_file = *state.files.index_file;
  const Endings endings = ctx.endings();
  const RunFiles files = ctx.run_files();
  const auto read_records = [&] {
    read_and_check_records(state.files, state.entry, state.item, state.damaged_data, endings);
  };
  // The entry text of the index cursor, read anew at every use: every read of the next entry
  // changes it.
  const auto entry_text = [&state]() -> const std::string& { return state.entry.entry_text; };

  ScreenPlan plan;
  PlanGrid& grid = plan.grid;
  // The screen begins at the entry the index cursor holds. Kept from the plans before: whether
  // the last item tested was placed at its own rectangle (when this plan tests no item, it
  // stays so).
  plan.screen_start_pos = state.entry.entry_start_pos;
  plan.has_rectangle = counters.last_item_at_rectangle;

  // Spacing from the settings.
  grid.min_column_gap_chars = static_cast<float>(settings.column_gap_tenths / 10.0);
  grid.row_gap_lines = static_cast<float>(settings.row_gap_tenths / 10.0);

  // The group the screen shows is the one of its first entry.
  std::string group = entry_text();
  grid.is_viewable_screen = false;
  bool picture_page = false;
  plan.screen_page = counters.group_page;
  plan.is_menu_key = false;
  bool all_rectangles = true;

  // A menu entry followed by an entry of its group is skipped: the screen begins behind it.
  if (ends_with(entry_text(), '/')) {
    plan.is_menu_key = true;
    read_records();
    read_next_index_entry(state.entry, index_file);
    if (same_screen_group(entry_text(), group)) {
      plan.is_menu_key = false;
      plan.screen_start_pos = state.entry.entry_start_pos;
      group = entry_text();
    }
  }

  // A viewable entry comes first without a slot; a .PCX picture may get a page of its own.
  if (!plan.is_menu_key && ends_with(entry_text(), '0')) {
    grid.is_viewable_screen = true;
    read_records();
    read_next_index_entry(state.entry, index_file);
    if (settings.viewable_picture_pages > 0 && same_screen_group(entry_text(), group) &&
        is_picture_item(state.item.viewable)) {
      picture_page = true;
      counters.group_page = static_cast<int16_t>(counters.group_page + 1);
    }
  }

  // An empty grid.
  grid.metrics.grid_top = grid.is_viewable_screen ? geometry.viewable_top : 0.0f;
  bool measured = false;
  int32_t n = 0;

  // The group's entries, measured one by one, as many as fit on the screen.
  for (;;) {
    if (!same_screen_group(entry_text(), group)) {
      counters.group_page = 0;
      break;
    }
    read_records();
    float w = kRectangleItemSize;
    float h = kRectangleItemSize;
    if (!has_rectangle(state.item.hierarchy)) {
      const IconSize size = measure_icon(files, state.setup, state.item);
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
      end_before_item(grid, geometry, n, grid.column_width, grid.row_height);
      counters.group_page = static_cast<int16_t>(counters.group_page + 1);
      break;
    }
    grid.item_heights[n] = h;

    const float kept_width = grid.column_width;
    const float kept_height = grid.row_height;
    bool changed = false;
    if (w > grid.column_width) {
      grid.column_width = w;
      changed = true;
    }
    if (h > grid.row_height) {
      grid.row_height = h;
      changed = true;
    }
    grid.metrics.items_per_row = slot_count(grid, geometry);
    // The current row is full.
    if (grid.metrics.items_per_row - 1 < grid.cursor.column) changed = true;
    if (!changed) {
      grid.metrics = compute_row_metrics(grid, geometry);
      if (!fits_on_screen(grid, geometry)) changed = true;
    }

    if (!changed) {
      ++grid.cursor.column;  // the item takes the next slot of the current row
    } else {
      float total = 0;
      const bool ok = replan(grid, geometry, n, total);
      if (!(total <= geometry.item_area_bottom && ok)) {
        end_before_item(grid, geometry, n, kept_width, kept_height);
        counters.group_page = static_cast<int16_t>(counters.group_page + 1);
        break;
      }
    }
    read_next_index_entry(state.entry, index_file);
    ++n;
  }
  counters.last_item_at_rectangle = plan.has_rectangle;

  // Back to the screen's first entry, with the grid the screen is emitted with.
  plan.screen_end_pos = state.entry.entry_end_pos;
  index_file.seek(static_cast<uint64_t>(static_cast<uint32_t>(plan.screen_start_pos)));
  read_next_index_entry(state.entry, index_file);
  grid.metrics = compute_row_metrics(grid, geometry);

  // A screen of rectangle items only is one slot in one row.
  if (!plan.is_menu_key && all_rectangles) {
    grid.metrics.items_per_row = 1;
    grid.metrics.row_count = 1;
  }

  // The screen's name, with its page letter, from the entry text of its first entry.
  plan.screen_name = screen_name_of(entry_text(), plan.screen_page);
  check_page_names(plan, entry_text(), counters, state.damaged_data, ctx.out);
  return plan;
}

}  // namespace qz
