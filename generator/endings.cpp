#include "generator/endings.h"

#include <string>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "generator/display_service.h"
#include "generator/progress_display.h"
#include "generator/write_check.h"

namespace qz {
namespace {

constexpr int kStatusEndOfRun = 0;
constexpr int kStatusFatal = 1;
constexpr int kStatusDamaged = 2;

// Operation 09h ends the program; should a service ever return from it, the program ends all
// the same.
[[noreturn]] void finish(RunContext& ctx, int status) {
  ctx.display.finish(status);
  throw ProgramExit{status};
}

// The seven texts of the alert, from the first line down to the third.
void write_alert_texts(RunContext& ctx, const WindowRect& alert) {
  const std::string& base = ctx.state.run.project_base_name;
  const int row = alert.top;
  const int left = alert.left;
  const int base_length = static_cast<int>(base.size());
  DisplayService& d = ctx.display;
  d.write_text(row + 1, left + 11, std::string(kAlertLine1));
  d.write_text(row + 1, left + 31, base);
  d.write_text(row + 1, left + 31 + base_length, std::string(kViewableExt));
  d.write_text(row + 1, left + 60, base);
  d.write_text(row + 1, left + 60 + base_length, std::string(kHierarchyExt));
  d.write_text(row + 3, left + 11, std::string(kAlertLine2));
  d.write_text(row + 5, left + 11, std::string(kAlertLine3));
}

}  // namespace

void end_of_run(RunContext& ctx) {
  OpenFiles& files = ctx.state.files;
  files.viewable_file.reset();
  files.hierarchy_file.reset();
  // The index file stays open until the program ends.
  if (files.main_output) {
    const bool closed = files.main_output->close();
    files.main_output.reset();
    check_written(ctx, closed, files.main_output_name);
  }
  ctx.out.flush();
  if (ctx.state.run.spawned_flag) throw ProgramExit{kStatusEndOfRun};
  // The progress window is left on the screen; the service's finish takes it away.
  release_save_buffer(ctx.state);
  finish(ctx, kStatusEndOfRun);
}

void fatal_pause(RunContext& ctx) {
  ctx.out << kPausePrompt;
  ctx.out.flush();
  ctx.display.wait_for_key();  // the key is discarded
  if (ctx.state.run.spawned_flag) throw ProgramExit{kStatusFatal};
  release_save_buffer(ctx.state);
  finish(ctx, kStatusFatal);
}

void damaged_files_alert(RunContext& ctx) {
  // A spawned run shows nothing; its status tells the calling program that the project
  // files are damaged.
  if (ctx.state.run.spawned_flag) {
    ctx.out.flush();
    throw ProgramExit{kStatusDamaged};
  }
  DisplayService& d = ctx.display;
  d.close_window(progress_window_rect());
  const WindowRect alert = alert_window_rect(ctx.state.geometry);
  d.open_alert_window(alert);
  write_alert_texts(ctx, alert);
  d.prepare_79();
  d.prepare_77();
  d.define_button(kButtonRow, kButtonColumn, std::string(kButtonLabel));
  bool finished = false;
  do {
    finished = d.wait_for_button(kButtonRow, kButtonColumn) == 1;
    const ButtonStatus status = d.status();
    if (status.bh == 1) finished = status.bl == 1;
  } while (!finished);
  release_save_buffer(ctx.state);
  finish(ctx, kStatusDamaged);
}

}  // namespace qz
