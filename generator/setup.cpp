#include "generator/setup.h"

#include <new>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "common/settings_record.h"
#include "generator/display/display_service.h"
#include "generator/display/progress_display.h"
#include "generator/exit_status.h"
#include "generator/marker_scan.h"
#include "generator/screen_geometry.h"

namespace qz {
namespace {

constexpr int kSmallestScreenPx = 8;

// The project files read for the whole run, and the main output file, created beside an
// existing one, which it replaces only when the run ends well.
void open_project_files(FileSystem& fs, std::ostream& out, const std::string& base,
                        OpenFiles& files, OutputState& output) {
  files.viewable_file = open_project_file_or_stop(fs, project_file_name(base, kViewableExt), out);
  files.hierarchy_file = open_project_file_or_stop(fs, project_file_name(base, kHierarchyExt), out);
  files.index_file = open_project_file_or_stop(fs, project_file_name(base, kIndexExt), out);
  output.main_output_name = project_file_name(base, kMainOutputExt);
  output.main_output = replace_project_file_or_stop(fs, output.main_output_name, out);
}

// Reads the first 18 bytes of the settings file; a shorter file leaves the rest 0.
Settings read_settings(FileSystem& fs, std::ostream& out, const std::string& name) {
  auto file = open_project_file_or_stop(fs, name, out);
  uint8_t bytes[settings_layout::kSize] = {};
  const size_t got = read_up_to(*file, bytes, sizeof bytes);
  file.reset();
  return decode_settings(bytes, got);
}

// Allocates the save buffer, hands it to the display service and shows the progress window
// with its text. When the buffer cannot be allocated: "Not enough memory", status 1.
void show_progress_window(DisplayService& display, std::ostream& out, int16_t depth_factor,
                          ProgressWindow& progress) {
  const int64_t bytes = save_buffer_bytes(depth_factor);
  uint8_t* buffer = bytes < 0 ? nullptr : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (!buffer) {
    out << "Not enough memory\n\n";
    out.flush();
    throw ProgramExit{generator_exit::kNoMemory};
  }
  progress.save_buffer.reset(buffer);
  progress.save_buffer_size = static_cast<size_t>(bytes);
  open_progress_window(display, progress.save_buffer_size);
}

}  // namespace

void set_up_generation(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const RunOptions& run = state.run;
  const bool interactive = !run.spawned_flag;

  open_project_files(ctx.fs, ctx.out, run.project_base_name, state.files, state.output);

  if (interactive) {
    ctx.display.start();
    ctx.display.set_mode(0);
  }

  const RunFiles files = ctx.run_files();
  const double w02 = scan_marker(files, "qzproto.f02");
  const double w18 = scan_marker(files, "qzproto.f18");

  // Built whole here; the run reads it as const from now on.
  RunSetup setup;
  setup.geometry.display_depth_factor = static_cast<int16_t>(ctx.display.query().depth_factor);

  const std::string settings_name = project_file_name(run.project_base_name, kSettingsExt);
  setup.settings = read_settings(ctx.fs, ctx.out, settings_name);
  const Settings& s = setup.settings;
  // Without a whole text cell across and down there is no text grid to lay the screens on.
  if (s.screen_width_px < kSmallestScreenPx || s.screen_height_px < kSmallestScreenPx) {
    ctx.out << "Screen size " << s.screen_width_px << "x" << s.screen_height_px << " in "
            << settings_name << " is too small\n\n";
    ctx.out.flush();
    throw ProgramExit{generator_exit::kUnusableSettings};
  }

  set_text_grid(setup.geometry, s);
  setup.geometry.viewable_top = static_cast<float>(1.56);
  setup.geometry.full_width = static_cast<float>(2.0);
  set_layout_bands(setup.geometry, w02, w18);
  state.setup = setup;

  if (interactive) {
    show_progress_window(ctx.display, ctx.out, setup.geometry.display_depth_factor, state.progress);
  }

  state.counters.group_page = 0;
  state.counters.screen_number = 1;
  state.output.main_lines_written = 0;
  state.output.missing_icon_count = 0;
}

}  // namespace qz
