#include "generator/screen_planner.h"

#include <algorithm>
#include <string>

#include "common/viewable_record.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"
#include "generator/row_metrics.h"
#include "generator/run_context.h"
#include "generator/screen_fit.h"

namespace qz {
namespace {

constexpr size_t kCodeLength = 4;

bool ends_with(const std::string& text, char c) { return !text.empty() && text.back() == c; }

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

// The screen's lead entries, read as the plan begins: a menu entry followed by an entry of
// its group is skipped, the screen beginning behind it (`group` becomes that entry's); a
// viewable entry comes first without a slot, and a .PCX picture may get a page of its own.
// Returns whether the screen is such a picture page.
bool read_lead_entries(RunContext& ctx, ScreenPlan& plan, std::string& group) {
  GenerationState& state = ctx.state;
  const std::string& text = state.entry.entry_text;  // changed by every read
  const auto read_and_step = [&] {
    read_and_check_records(state.files, state.entry, state.item, state.damaged_data, ctx.endings());
    read_next_index_entry(state.entry, *state.files.index_file);
  };
  if (ends_with(text, '/')) {
    plan.is_menu_key = true;
    read_and_step();
    if (same_screen_group(text, group)) {
      plan.is_menu_key = false;
      plan.screen_start_pos = state.entry.entry_start_pos;
      group = text;
    }
  }
  if (plan.is_menu_key || !ends_with(text, '0')) return false;
  plan.grid.is_viewable_screen = true;
  read_and_step();
  if (state.setup.settings.viewable_picture_pages > 0 && same_screen_group(text, group) &&
      is_picture_item(state.item.viewable)) {
    state.counters.group_page = static_cast<int16_t>(state.counters.group_page + 1);
    return true;
  }
  return false;
}

// The group's entries, read one at a time: each one's records are checked and its button
// measured (an item at its own rectangle is not), and the fit step says whether it fits; the
// reading stops at the first entry of another group or the first item that does not fit, and
// on a picture page at the first button. Returns whether every item read before the stop was
// placed at its own rectangle (on a picture page every one is taken for such).
bool read_group(RunContext& ctx, ScreenPlan& plan, const std::string& group, bool picture_page) {
  GenerationState& state = ctx.state;
  ScreenCounters& counters = state.counters;
  bool all_rectangles = true;
  for (;;) {
    if (!same_screen_group(state.entry.entry_text, group)) {
      counters.group_page = 0;
      return all_rectangles;
    }
    read_and_check_records(state.files, state.entry, state.item, state.damaged_data, ctx.endings());
    plan.has_rectangle = has_rectangle(state.item.hierarchy);
    IconSize size{kRectangleItemSize, kRectangleItemSize};
    if (!plan.has_rectangle) {
      size = measure_icon(ctx.run_files(), state.setup, state.item);
      if (picture_page) return all_rectangles;  // the picture page ends before a button
      all_rectangles = false;
    }
    FitResult fit = fit_next(plan.grid, size, state.setup.geometry);
    plan.grid = fit.grid;
    if (!fit.fits) {
      counters.group_page = static_cast<int16_t>(counters.group_page + 1);
      return all_rectangles;
    }
    read_next_index_entry(state.entry, *state.files.index_file);
  }
}

}  // namespace

bool same_screen_group(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= kCodeLength + 1) return true;  // keys of one character (or none) agree
  return std::equal(a.begin() + kCodeLength, a.end() - 1, b.begin() + kCodeLength);
}

ScreenPlan plan_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const Settings& settings = state.setup.settings;
  ScreenCounters& counters = state.counters;

  // The screen begins at the entry the index cursor holds, as its page of the group the entry
  // belongs to. Kept from the plans before: whether the last item tested was placed at its own
  // rectangle (when this plan tests no item, it stays so).
  ScreenPlan plan;
  plan.screen_start_pos = state.entry.entry_start_pos;
  plan.screen_page = counters.group_page;
  plan.has_rectangle = counters.last_item_at_rectangle;
  plan.grid.min_column_gap_chars = static_cast<float>(settings.column_gap_tenths / 10.0);
  plan.grid.row_gap_lines = static_cast<float>(settings.row_gap_tenths / 10.0);
  std::string group = state.entry.entry_text;

  const bool picture_page = read_lead_entries(ctx, plan, group);
  plan.grid.metrics.grid_top =
      plan.grid.is_viewable_screen ? state.setup.geometry.viewable_top : 0.0f;
  const bool all_rectangles = read_group(ctx, plan, group, picture_page);
  counters.last_item_at_rectangle = plan.has_rectangle;

  // Back to the screen's first entry, with the grid the screen is emitted with.
  plan.screen_end_pos = state.entry.entry_end_pos;
  ReadFile& index_file = *state.files.index_file;
  index_file.seek(static_cast<uint64_t>(static_cast<uint32_t>(plan.screen_start_pos)));
  read_next_index_entry(state.entry, index_file);
  plan.grid.metrics = compute_row_metrics(plan.grid, state.setup.geometry);

  // A screen of rectangle items only is one slot in one row.
  if (!plan.is_menu_key && all_rectangles) {
    plan.grid.metrics.items_per_row = 1;
    plan.grid.metrics.row_count = 1;
  }

  // The screen's name, with its page letter, from the entry text of its first entry.
  const std::string& first = state.entry.entry_text;
  plan.screen_name = screen_name_of(first, plan.screen_page);
  check_page_names(plan, first, counters, state.damaged_data, ctx.out);
  return plan;
}

}  // namespace qz
