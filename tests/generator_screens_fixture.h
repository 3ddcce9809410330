#pragma once

// A small project on disk for the end-to-end tests of screens and items: hierarchy and
// viewable records, a settings record for a 640 x 480 screen, an index built by `indexer`,
// and a program folder holding the template fragments beside a link to `generator`, so that
// the generator finds its fragments there.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/hierarchy_record.h"
#include "common/settings_record.h"
#include "common/testing/temp_dir.h"
#include "common/viewable_record.h"
#include "generator/testing/project_records.h"
#include "run_program.h"

namespace qz::testing {

inline std::string fragment_file(int i) {
  return (i < 10 ? "qzproto.f0" : "qzproto.f1") + std::to_string(i % 10);
}

// The lines of a text file with their CR LF taken off.
inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

struct ScreensRun {
  TempDir dir;
  std::vector<HierarchyRecord> records;
  std::vector<ViewableRecord> viewables;
  Settings settings;
  // Fragment texts by number; unset ones are the defaults below.
  std::map<int, std::string> fragments;

  ScreensRun() {
    settings.column_gap_tenths = 10;
    settings.row_gap_tenths = 15;
    settings.screen_width_px = 640;
    settings.screen_height_px = 480;
    for (int i = 0; i < 6; ++i) settings.colour[i] = static_cast<int8_t>(i);
  }

  // Adds a hierarchy record; returns its record number.
  uint32_t item(const std::string& wbs, const std::string& name, int32_t viewable_number = -1,
                const std::string& icon = "", int16_t rect_x1 = 0) {
    records.push_back(hierarchy_record(wbs, name, viewable_number, icon, rect_x1));
    return static_cast<uint32_t>(records.size() - 1);
  }
  // Adds viewable item n = count + 1; returns n.
  int32_t viewable(const std::string& pathname, const std::string& label,
                   const std::string& icon = "") {
    const auto n = static_cast<int32_t>(viewables.size() + 1);
    viewables.push_back(viewable_record(n, pathname, label, "View" + std::to_string(n), icon));
    return n;
  }

  // The default fragments: every one writes its number; the screen's own fragments also
  // write the screen layout, and item fragments the item's WBS code. f02 and f18 carry the
  // marker line the set-up looks for (a field of 10 columns).
  static std::string default_fragment(int i) {
    const std::string n = fragment_file(i).substr(8);
    switch (i) {
      case 2:
      case 18:
        return "10         ,x\"10\"\n1   " + n + "\n";
      case 3:
        return "1   f03\n2   f03 side\n";
      case 4:
        return "1@  f04 \n1%  rows \n1&  per row \n2!  f04 side \n";
      case 5:
        return "1#  f05 row \n2#  f05 side \n";
      case 6:
        return "1   f06\n";
      default:
        if (i >= 7 && i <= 17) return "1A  " + n + " \n";
        return "1   " + n + "\n";
    }
  }

  std::string base() const { return dir.file("P"); }
  std::string program() const { return dir.file("prog/generator"); }

  // Writes the project and its fragments and builds the index; false when indexer failed.
  bool write() {
    std::filesystem::create_directories(dir.file("prog"));
    for (int i = 1; i <= 19; ++i) {
      auto it = fragments.find(i);
      write_file(dir.file("prog/" + fragment_file(i)),
                 it != fragments.end() ? it->second : default_fragment(i));
    }
    std::filesystem::remove(program());
    std::filesystem::create_symlink(program_path("generator"), program());
    write_file(base() + ".qzh", record_file_bytes(records));
    write_file(base() + ".qzv", record_file_bytes(viewables));
    uint8_t s[settings_layout::kSize];
    encode_settings(settings, s);
    write_file(base() + ".qzg", std::string(reinterpret_cast<const char*>(s), sizeof s));
    RunOptions options;
    options.cwd = dir.path();
    return run_program(program_path("indexer"), {"P"}, options).status == 0;
  }

  // Runs the generator from the program folder on project P, in the project's folder.
  ProgramRun generate(const std::vector<std::string>& options_args = {"/SPAWNED"},
                      const std::string& stdin_bytes = "",
                      const std::map<std::string, std::string>& env = {}) {
    RunOptions options;
    options.cwd = dir.path();
    options.stdin_bytes = stdin_bytes;
    options.env = env;
    std::vector<std::string> args = options_args;
    args.push_back("P");
    return run_program(program(), args, options);
  }

  std::vector<std::string> output() const { return text_lines(read_file(base() + ".qzs")); }
  std::string output_bytes() const { return read_file(base() + ".qzs"); }
};

using Lines = std::vector<std::string>;

}  // namespace qz::testing
