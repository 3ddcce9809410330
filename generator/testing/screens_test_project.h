#pragma once

// A small project held in memory for the unit tests of the planner, the items and the
// screens: hierarchy and viewable records, index entries in the order given, and a run
// context whose state is set up as for a 640 x 480 screen.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/hierarchy_record.h"
#include "common/index_entry.h"
#include "common/little_endian.h"
#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "common/viewable_record.h"
#include "generator/display/null_display.h"
#include "generator/run_context.h"
#include "generator/testing/project_records.h"

namespace qz::testing {

struct ScreensProject {
  static constexpr const char* kBase = "P";

  MemoryFileSystem fs;
  NullDisplay display;
  std::ostringstream out;
  std::vector<HierarchyRecord> hierarchy;
  std::vector<ViewableRecord> viewable;
  std::vector<IndexEntry> index;
  std::unique_ptr<RunContext> ctx;

  // Adds a hierarchy record and returns its record number.
  uint32_t record(const std::string& wbs, const std::string& name, int32_t viewable_number = 0,
                  const std::string& icon = "", int16_t rect_x1 = 0) {
    hierarchy.push_back(hierarchy_record(wbs, name, viewable_number, icon, rect_x1));
    return static_cast<uint32_t>(hierarchy.size() - 1);
  }
  // Adds viewable item n = size + 1 and returns n.
  int32_t viewable_item(const std::string& pathname, const std::string& label,
                        const std::string& icon = "", uint8_t flags = 0) {
    const auto n = static_cast<int32_t>(viewable.size() + 1);
    viewable.push_back(
        viewable_record(n, pathname, label, label.empty() ? "VIEW" : label, icon, flags));
    return n;
  }
  // An index entry for record `rec` with key `key` (the level is the key's length).
  void entry(uint32_t rec, const std::string& key, uint8_t flag = 0) {
    index.push_back({static_cast<int8_t>(key.size()), rec, flag, key});
  }
  // A record and its one entry.
  uint32_t item(const std::string& wbs, const std::string& name, const std::string& icon = "",
                int16_t rect_x1 = 0) {
    const uint32_t rec = record(wbs, name, 0, icon, rect_x1);
    entry(rec, wbs, rect_x1 > 0 ? 0 : 1);
    return rec;
  }

  std::string index_bytes() const {
    std::string bytes;
    for (const IndexEntry& e : index) {
      uint8_t buf[index_layout::kSize];
      encode_index_entry(e, buf);
      bytes.append(reinterpret_cast<const char*>(buf), sizeof buf);
    }
    return bytes;
  }

  // Writes the project files and opens them as the set-up does; the index file stands at its
  // start and no entry has been read yet.
  RunContext& open(int8_t viewable_picture_pages = 0) {
    if (!fs.files.count("P.qzh")) fs.files["P.qzh"] = record_file_bytes(hierarchy);
    if (!fs.files.count("P.qzv")) fs.files["P.qzv"] = record_file_bytes(viewable);
    if (!fs.files.count("P.qze")) fs.files["P.qze"] = index_bytes();
    ctx = std::make_unique<RunContext>(RunContext{fs, display, out, {}});
    GenerationState& s = ctx->state;
    s.run.project_base_name = kBase;
    s.run.program_directory = "prog/";
    s.files.viewable_file = fs.open_read("P.qzv");
    s.files.hierarchy_file = fs.open_read("P.qzh");
    s.files.index_file = fs.open_read("P.qze");
    s.output.main_output = fs.create("P.qzs");
    s.output.main_output_name = "P.qzs";
    s.setup.settings.column_gap_tenths = 10;
    s.setup.settings.row_gap_tenths = 15;
    s.setup.settings.viewable_picture_pages = viewable_picture_pages;
    s.setup.settings.screen_width_px = 640;
    s.setup.settings.screen_height_px = 480;
    s.setup.geometry.text_columns = 80;
    s.setup.geometry.text_rows = 60;
    s.setup.geometry.text_rows_fraction = 0;
    s.setup.geometry.display_depth_factor = 1;
    s.setup.geometry.bottom_band_right_limit = static_cast<float>(70 * 2.0 / 80);
    s.setup.geometry.viewable_band_right_limit = static_cast<float>(70 * 2.0 / 80);
    const double c = 58.5 / 60.0 * 2.0;
    s.setup.geometry.bottom_band_top = static_cast<float>(c - 3.0 / 60.0 / 2.0);
    s.setup.geometry.item_area_bottom = static_cast<float>(c + 3.0 / 60.0 / 2.0);
    s.setup.geometry.viewable_top = 1.56f;
    s.setup.geometry.full_width = 2.0f;
    s.counters.screen_number = 1;
    return *ctx;
  }
};

}  // namespace qz::testing
