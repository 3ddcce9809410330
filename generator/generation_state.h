#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/hierarchy_record.h"
#include "common/index_entry.h"
#include "common/settings_record.h"
#include "common/viewable_record.h"

// The state of one generation run, grouped by lifetime, each group a type: set once (by the
// command line and the set-up, read as const afterwards); the run's open files; what outlives
// every screen (the index cursor, the current item, the screen counters, the output being
// written); and per screen (the plan, the slot cursor and the document), which are locals of
// the screen loop and never part of GenerationState. Everything is zero or empty when the run
// starts. Distances on the screen are in screen units
// (the screen is 2.0 wide and 2.0 high), from the top or the left edge; reals are held in
// single precision, as they are stored.
namespace qz {

inline constexpr int kMaxItems = 40;
inline constexpr int kMaxRows = 25;

// Template fragments' lines by fragment name, as read. The fragments qzproto.f01 to
// qzproto.f19 are found by their number, without comparing names; any other name by name.
class FragmentLines {
 public:
  using Lines = std::vector<std::string>;

  // The lines of the named fragment, or nullptr while none were kept for it.
  const Lines* find(const std::string& name) const {
    const int n = numbered(name);
    if (n > 0) return numbered_[n].has_value() ? &*numbered_[n] : nullptr;
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : &found->second;
  }

  // Keeps the lines of the named fragment and returns them as kept.
  const Lines& keep(const std::string& name, Lines lines) {
    const int n = numbered(name);
    if (n > 0) return numbered_[n].emplace(std::move(lines));
    return by_name_[name] = std::move(lines);
  }

 private:
  static constexpr int kNumbered = 20;

  // 1 to 19 for the names qzproto.f01 to qzproto.f19; 0 for any other name.
  static int numbered(const std::string& name) {
    constexpr std::string_view kStem = "qzproto.f";
    if (name.size() != kStem.size() + 2 || name.compare(0, kStem.size(), kStem) != 0) return 0;
    const char tens = name[kStem.size()];
    const char units = name[kStem.size() + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return 0;
    const int n = (tens - '0') * 10 + (units - '0');
    return n < kNumbered ? n : 0;
  }

  std::array<std::optional<Lines>, kNumbered> numbered_;
  std::map<std::string, Lines> by_name_;
};

// ---- Set once: by the command line and the program's own path. ----
struct RunOptions {
  bool spawned_flag = false;  // /SPAWNED: nothing shown, the run reports through its status
  bool debug_flag = false;    // /debug: trace lines on standard output
  std::string project_base_name;
  std::string program_directory;  // ends with the separator; fragments are opened below it
  std::string program_name;       // without directory and extension; for the SYNTAX line
};

// ---- Opened by the set-up: the project files read for the whole run. ----
struct OpenFiles {
  std::unique_ptr<ReadFile> viewable_file;
  std::unique_ptr<ReadFile> hierarchy_file;
  std::unique_ptr<ReadFile> index_file;  // stays open until the program ends
};

// ---- Set once: the target screen as the settings describe it, and the bands of the screen
// that the set-up derives from it. ----
struct Geometry {
  int16_t text_columns = 0;
  int16_t text_rows = 0;
  float text_rows_fraction = 0;
  int16_t display_depth_factor = 0;  // from the display service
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

// ---- Set once by the set-up: the settings record and the geometry derived from it. The
// set-up builds it whole; every part after it reads it through a const reference. ----
struct RunSetup {
  Settings settings;
  Geometry geometry;
};

// ---- Made by the set-up of an interactive run; released by whichever ending ends it. ----
struct ProgressWindow {
  // The memory block handed to the display service for the windows it opens.
  std::unique_ptr<uint8_t[]> save_buffer;
  size_t save_buffer_size = 0;

  // Gives the save buffer back; nothing happens when none is held.
  void release() {
    save_buffer.reset();
    save_buffer_size = 0;
  }
};

// ---- The index cursor: the index entry last read and where it was read. Every read of the
// index file moves it; the planner reads ahead and comes back to the screen's first entry. ----
struct EntryState {
  std::string entry_text;                           // entry code followed by the key
  uint8_t current_entry[index_layout::kSize] = {};  // a short read keeps the bytes it misses
  int16_t entry_bytes_read = 0;
  int32_t entry_start_pos = 0;
  int32_t entry_end_pos = 0;
};

// ---- Per screen: the slot cursor, the row (code "#") and the slot within it (code "$"). The
// planner moves one while it fits items; the screen loop starts its own where the planner's
// ended (the codes of qzproto.f04 read it so), and the loops over rows and slots move it; the
// codes of the screen's later fragments read it as the last loop left it. ----
struct SlotCursor {
  int16_t row = 0;
  int16_t column = 0;
};

// The grid of slots that the row metrics compute from a plan's sizes.
struct RowMetrics {
  int16_t items_per_row = 0;  // slots per row (code "&")
  int16_t row_count = 0;      // rows of the screen (code "%")
  float grid_top = 0;         // top edge of the first row
  float row_gap = 0;          // gap between two rows
  float grid_left = 0;        // left edge of the first column
  float column_gap = 0;       // gap between two columns
};

// The sizes a screen's grid is laid out from, as the planner fits its items in one by one.
struct PlanGrid {
  // From the settings.
  float min_column_gap_chars = 0;   // smallest column gap, in characters
  float row_gap_lines = 0;          // row spacing, in text lines
  bool is_viewable_screen = false;  // a viewable entry comes first, above the rows

  // What the planner measured.
  float item_heights[kMaxItems] = {};  // each item of the screen, in entry order
  float column_width = 0;              // the widest item of the screen
  float row_height = 0;                // the tallest item of the screen
  // Each row's height. Rows that a failed replan filled and the recount before the screen's
  // end does not reach keep the heights the replan gave them: they count as rows of the screen
  // (and are emitted, empty).
  float row_heights[kMaxRows] = {};

  RowMetrics metrics;      // the grid, as the row metrics last computed it
  SlotCursor cursor;       // the slot the next item would take (the fit test asks about it)
  int32_t item_count = 0;  // the items fitted so far
};

// ---- Per screen: the screen plan. The planner builds a new plan for every screen and returns
// it; nothing changes it afterwards: the screen and row loops, the item emitter and the
// substitution codes read it. ----
struct ScreenPlan {
  // What the screen shows.
  bool is_menu_key = false;  // the screen is a menu entry's own
  int16_t screen_page = 0;   // the screen's page within its group
  std::string screen_name;   // "start_up" or "PNL_" + parent WBS code, page letter third
  // Index-file position of the screen's first entry: where the previous screen ended (the
  // start of the index for the first), moved past a menu entry the planner skips.
  int32_t screen_start_pos = 0;
  int32_t screen_end_pos = 0;  // end of the first entry that is not on the screen
  // The last item the planner tested is placed at its own rectangle; when the plan tests no
  // item, as the plan before it said (ScreenCounters::last_item_at_rectangle). The row loop
  // reads it as one slot more per row.
  bool has_rectangle = false;

  // The grid the screen is emitted with; its cursor is where the planner left it.
  PlanGrid grid;
};

// ---- Per screen: the screen's document item (code "V", empty when it has none), and whether
// the screen has emitted one (code "O"). The screen loop starts each screen without one; the
// item emitter reports the document item it emits. ----
struct ScreenDocument {
  bool emitted = false;
  std::string name;
};

// ---- Counted from one screen to the next: these outlive every screen. ----
struct ScreenCounters {
  int16_t screen_number = 0;  // 1 for the first screen; advanced at each screen's end
  // The page of the current group that the next screen shows: the planner reads it as the
  // page of the screen it plans, advances it when the screen ends before its group does and
  // sets it back to 0 when a group ends.
  int16_t group_page = 0;
  // The page names of the current group have run out (reported once per group); set back
  // when a group begins.
  bool page_names_ran_out = false;
  // The last item a planner tested was placed at its own rectangle: a plan that tests no item
  // takes it from the plans before.
  bool last_item_at_rectangle = false;
};

// ---- Per item: the hierarchy item being planned or emitted, with its viewable item and its
// button. The record readers load the two records; the icon picture check and the icon size
// change their icon_file and label fields in memory; the substitution codes read them. ----
struct ItemState {
  HierarchyRecord hierarchy;
  // The viewable item record last loaded. Outlives its item: an item whose viewable_number is
  // 0 or less loads none, and codes "a" to "s" then read the last one loaded.
  ViewableRecord viewable;
  int8_t item_level = 0;            // level of the current index entry
  uint32_t item_record_number = 0;  // record number of the current index entry
};

// ---- The output being written: the main output file and its line count, the screen side
// file and the missing-icon report. ----
struct OutputState {
  // Created by the set-up beside the main output file it replaces; moved into place by the
  // end of run.
  std::unique_ptr<WriteFile> main_output;
  std::string main_output_name;  // as built, for "Error writing" messages
  // Lines written to the main output file so far, by any part of the run. The set-up sets it
  // to 0; the fragment expander and the append of the screen side file add to it; the fill
  // directive reads it.
  uint32_t main_lines_written = 0;

  // The screen side file: project base name + ".qzt", as built. Set by the screen generator
  // before it opens the file for a screen.
  std::string side_file_path;
  // The screen side file while it is open for writing, from the start of a screen to the
  // append at its end; null otherwise (a line meant for it is then discarded). Opened,
  // closed and reset by the screen generator; the fragment expander writes lines of kind "2"
  // to it (through write_screen_side_file, which keeps side_file_bytes).
  std::unique_ptr<WriteFile> side_file;
  // The bytes written to the screen side file for the current screen, as the file holds them
  // once closed (line ends CR LF): the append at the screen's end copies the deferred lines
  // from here, not from the file, which another run of the same project may write over at the
  // same time. Emptied when the side file is opened for a screen; taken by the append.
  std::string side_file_bytes;

  // Lines written to the missing-icon report in this run. The set-up sets it to 0; the
  // report adds one per line. While it is 0 an earlier run's report is left untouched.
  uint32_t missing_icon_count = 0;
};

struct GenerationState {
  // Set once, each by its step, and read as const afterwards.
  RunOptions run;  // by the command line
  RunSetup setup;  // by the set-up

  // Opened by the set-up, given back by the endings.
  OpenFiles files;
  ProgressWindow progress;  // in an interactive run

  // For the whole run.
  EntryState entry;         // the index cursor
  ItemState item;           // the item being planned or emitted
  ScreenCounters counters;  // the screens so far
  OutputState output;

  // The lines of every template fragment expanded so far, by fragment name, without their
  // line ends: a fragment is opened and read at its first expansion only. Set by the fragment
  // expander.
  FragmentLines fragment_lines;

  // Set when the run meets project data it reports and goes on past (a hierarchy record that
  // cannot be read whole, page names that run out): the end of run then ends with the status
  // of damaged data and keeps the old main output file.
  bool damaged_data = false;
};

}  // namespace qz
