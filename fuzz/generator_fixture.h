#pragma once

// A generation run held in memory for the fuzz targets of the generator: project P whose files
// lie in a MemoryFileSystem, fragments in prog/, a 640 x 480 screen set up as the set-up
// derives it, and a display service that records its calls and ends the run as the real one
// does. Fragments that use every substitution code stand ready for the item fragments.
#include <memory>
#include <sstream>
#include <string>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "common/testing/memory_file_system.h"
#include "fuzz/capped_file_system.h"
#include "generator/run_context.h"
#include "generator/screen_geometry.h"
#include "generator/testing/project_records.h"
#include "generator/testing/recording_display.h"

namespace qz::fuzzing {

// Every code character, one line each, with a suffix and a doubling column in some.
inline constexpr const char* kEveryCode =
    "!#$%&@23\"'();<=>*+,-456789:/.0ABCDEFGHIJKLMNOabcdefghijklmnopqrs1PQRSTUVWXYZ";
// The codes that read the current item's records.
inline constexpr const char* kRecordCodes = ";<=>ABCDEFGHIJKLMNOabcdefghijklmnopqrs1V";

inline std::string code_fragment(const std::string& codes = kEveryCode) {
  std::string text;
  for (size_t i = 0; i < codes.size(); ++i) {
    text += '1';
    text += codes[i];
    text += i % 3 == 0 ? ";" : " ";
    text += i % 4 == 0 ? "\\" : " ";
    text += "v=\"1\"\\ ";
    text += "\r\n";
  }
  text += "2A  side\r\n0   12\r\n";
  return text;
}

struct MemoryRun {
  CappedFileSystem disk;
  testing::MemoryFileSystem& fs = disk.memory;
  testing::RecordingDisplay display;
  std::ostringstream out;
  std::unique_ptr<RunContext> ctx;

  // Every file the run writes holds at most `file_cap` bytes; a write beyond fails.
  explicit MemoryRun(bool spawned, size_t file_cap = 1 << 20) : disk(file_cap) {
    ctx = std::make_unique<RunContext>(RunContext{disk, display, out, {}});
    GenerationState& s = ctx->state;
    s.run.spawned_flag = spawned;
    s.run.project_base_name = "P";
    s.run.program_directory = "prog/";
    s.setup.settings.screen_width_px = 640;
    s.setup.settings.screen_height_px = 480;
    s.setup.settings.column_gap_tenths = 10;
    s.setup.settings.row_gap_tenths = 15;
    for (int i = 0; i < 6; ++i) s.setup.settings.colour[i] = static_cast<int8_t>(i * 3);
    set_text_grid(s.setup.geometry, s.setup.settings);
    set_layout_bands(s.setup.geometry, 10, 10);
    s.setup.geometry.display_depth_factor = 1;
    s.setup.geometry.viewable_top = 1.56f;
    s.setup.geometry.full_width = 2.0f;
    s.counters.screen_number = 1;
  }

  GenerationState& state() { return ctx->state; }

  // Opens the project files as the set-up does (a missing one reads as empty).
  void open_project() {
    for (const char* name : {"P.qzv", "P.qzh", "P.qze"}) fs.files[name];
    GenerationState& s = state();
    s.files.viewable_file = fs.open_read("P.qzv");
    s.files.hierarchy_file = fs.open_read("P.qzh");
    s.files.index_file = fs.open_read("P.qze");
    s.output.main_output_name = "P.qzs";
    s.output.main_output = disk.create("P.qzs");
  }

  void open_side_file() {
    state().output.side_file_path = "P.qzt";
    state().output.side_file = disk.create("P.qzt");
  }

  // Runs `step`; an ending of the run (ProgramExit) is caught and its status returned, -1 when
  // the step returned.
  template <class Step>
  int ends(Step step) {
    try {
      step();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    return -1;
  }
};

}  // namespace qz::fuzzing
