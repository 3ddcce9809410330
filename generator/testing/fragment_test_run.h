#pragma once

// A generation run over real files in a temporary directory, for the tests of the fragment
// expander, the substitution codes and the icon pictures: a program directory that holds
// fragments, a project base name, an open main output file, and geometry set up as the
// set-up derives it from a screen size, and a screen whose plan, slot cursor and document a
// test sets as it needs them.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "common/testing/temp_dir.h"
#include "generator/display/null_display.h"
#include "generator/run_context.h"
#include "generator/testing/run_steps.h"

namespace qz::fragment_testing {

// Screen geometry and layout constants as the set-up derives them from a screen size.
inline void set_screen(GenerationState& s, int16_t width_px, int16_t height_px) {
  s.setup.settings.screen_width_px = width_px;
  s.setup.settings.screen_height_px = height_px;
  Geometry& g = s.setup.geometry;
  g.text_columns = static_cast<int16_t>(width_px / 8);
  g.text_rows = static_cast<int16_t>(height_px / 8);
  g.text_rows_fraction = static_cast<float>((height_px % 8) / 8.0);
  const double rows = g.text_rows + static_cast<double>(g.text_rows_fraction);
  const double c = g.text_rows_fraction > 0.5 ? (g.text_rows - 1 + 0.5) / rows * 2.0
                                              : (g.text_rows - 2 + 0.5) / rows * 2.0;
  g.bottom_band_top = static_cast<float>(c - 3.0 / rows / 2.0);
  g.item_area_bottom = static_cast<float>(c + 3.0 / rows / 2.0);
  g.viewable_top = static_cast<float>(1.56);
  g.full_width = static_cast<float>(2.0);
}

// A spawned run (its fatal pause ends with status 1) in a fresh temporary directory: the
// fragments lie in prog/, the project base name is P, the main output file P.qzs is open.
struct FragmentRun {
  testing::TempDir dir;
  NullDisplay display;
  std::ostringstream out;
  std::unique_ptr<RunContext> ctx;
  testing::TestScreen screen;

  explicit FragmentRun(FileSystem& fs = real_file_system()) {
    std::filesystem::create_directory(dir.file("prog"));
    ctx = std::make_unique<RunContext>(RunContext{fs, display, out, {}});
    GenerationState& s = ctx->state;
    s.run.spawned_flag = true;
    s.run.project_base_name = dir.file("P");
    s.run.program_directory = dir.file("prog") + "/";
    s.output.main_output_name = project_file_name(s.run.project_base_name, kMainOutputExt);
    s.output.main_output = fs.create(s.output.main_output_name);
    s.counters.screen_number = 1;
    set_screen(s, 640, 480);
  }

  GenerationState& state() { return ctx->state; }
  std::string report_name() const { return dir.file("P.ERR"); }

  // What the fragments of this run's screen read.
  FragmentView view() { return testing::view_of(*ctx, screen); }
  // Expands a fragment on this run's screen.
  void expand(const std::string& fragment) { testing::expand(*ctx, fragment, screen); }

  // Writes a fragment into the program directory: the lines given, each ended by CR LF.
  void fragment(const std::string& name, const std::string& lines_lf) {
    std::string bytes;
    for (char c : lines_lf) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
    testing::write_file(dir.file("prog/" + name), bytes);
  }

  // Opens the screen side file P.qzt as the screen generator does.
  void open_side_file() {
    OutputState& o = ctx->state.output;
    o.side_file_path = dir.file("P.qzt");
    o.side_file = ctx->fs.create(o.side_file_path);
  }

  // Closes the output files and returns what the main output file holds, with every CR LF
  // shown as LF (a lone LF or CR is kept as it is, so a wrong line end still shows).
  std::string main_output() {
    ctx->state.output.main_output->close();
    return lf_text(testing::read_file(ctx->state.output.main_output_name));
  }
  std::string side_output() {
    ctx->state.output.side_file->close();
    return lf_text(testing::read_file(ctx->state.output.side_file_path));
  }

  static std::string lf_text(const std::string& crlf) {
    std::string text;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
      if (crlf[i] == '\n' && (i == 0 || crlf[i - 1] != '\r')) {
        text += "<bare LF>";
        continue;
      }
      text += crlf[i];
    }
    return text;
  }
};

}  // namespace qz::fragment_testing
