#include "generator/setup.h"

#include <algorithm>
#include <iterator>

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

void open_project_files(RunContext& ctx) {
  const std::string& base = ctx.state.run.project_base_name;
  OpenFiles& files = ctx.state.files;
  files.viewable_file =
      open_project_file_or_stop(ctx.fs, project_file_name(base, kViewableExt), ctx.out);
  files.hierarchy_file =
      open_project_file_or_stop(ctx.fs, project_file_name(base, kHierarchyExt), ctx.out);
  files.index_file = open_project_file_or_stop(ctx.fs, project_file_name(base, kIndexExt), ctx.out);
  files.main_output_name = project_file_name(base, kMainOutputExt);
  // Written beside an existing main output file, which it replaces only when the run ends well.
  files.main_output = replace_project_file_or_stop(ctx.fs, files.main_output_name, ctx.out);
}

// Reads the first 18 bytes of the settings file; a shorter file leaves the rest 0.
Settings read_settings(RunContext& ctx, const std::string& name) {
  auto file = open_project_file_or_stop(ctx.fs, name, ctx.out);
  uint8_t bytes[settings_layout::kSize] = {};
  const size_t got = read_up_to(*file, bytes, sizeof bytes);
  file.reset();
  return decode_settings(bytes, got);
}

}  // namespace

void set_up_generation(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const bool interactive = !state.run.spawned_flag;

  open_project_files(ctx);

  if (interactive) {
    ctx.display.start();
    ctx.display.set_mode(0);
  }

  const double w02 = scan_marker(ctx, "qzproto.f02");
  const double w18 = scan_marker(ctx, "qzproto.f18");

  state.geometry.display_depth_factor = static_cast<int16_t>(ctx.display.query().depth_factor);

  const std::string settings_name = project_file_name(state.run.project_base_name, kSettingsExt);
  state.settings = read_settings(ctx, settings_name);
  const Settings& s = state.settings;
  // Without a whole text cell across and down there is no text grid to lay the screens on.
  if (s.screen_width_px < kSmallestScreenPx || s.screen_height_px < kSmallestScreenPx) {
    ctx.out << "Screen size " << s.screen_width_px << "x" << s.screen_height_px << " in "
            << settings_name << " is too small\n\n";
    ctx.out.flush();
    throw ProgramExit{generator_exit::kUnusableSettings};
  }

  set_text_grid(state.geometry, s);

  if (interactive) show_progress_window(ctx);

  state.screen.page_number = 0;
  state.screen.screen_number = 1;
  state.output.main_lines_written = 0;
  state.geometry.viewable_top = static_cast<float>(1.56);
  state.geometry.full_width = static_cast<float>(2.0);

  set_layout_bands(state.geometry, w02, w18);

  state.screen.screen_has_document = false;
  state.output.missing_icon_count = 0;
  std::fill(std::begin(state.layout.row_heights), std::end(state.layout.row_heights), 0.0f);
}

}  // namespace qz
