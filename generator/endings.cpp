#include "generator/endings.h"

#include <string>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "generator/display/display_service.h"
#include "generator/display/progress_display.h"
#include "generator/exit_status.h"

namespace qz {
namespace {

// An ending that is met deep inside the run: operation 09h puts the display back, then the
// program unwinds to main with the status.
[[noreturn]] void finish_and_unwind(RunContext& ctx, int status) {
  release_save_buffer(ctx.state.progress);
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

int end_run(RunContext& ctx) {
  OpenFiles& files = ctx.state.files;
  files.viewable_file.reset();
  files.hierarchy_file.reset();
  // The index file stays open until the program ends. The main output file takes the place of
  // the one it replaces only now, and only when the run met no damaged data; a run that ends
  // any other way drops it and leaves the old one as it was.
  const int status = ctx.state.damaged_data ? generator_exit::kDamaged : generator_exit::kDone;
  // What the run printed is out before the move: from the move on, a signal ends the program
  // at once, as a run that succeeded, and nothing of it may be lost then.
  ctx.out.flush();
  if (files.main_output && status == generator_exit::kDone) {
    const bool moved = put_project_file_in_place(*files.main_output);
    files.main_output.reset();
    check_written(ctx, moved, files.main_output_name);
  }
  files.main_output.reset();
  if (ctx.state.run.spawned_flag) return status;
  // The progress window is left on the screen; the service's finish takes it away.
  release_save_buffer(ctx.state.progress);
  ctx.display.finish(status);
  return status;
}

void enter_fatal_pause(RunContext& ctx) {
  ctx.out << kPausePrompt;
  ctx.out.flush();
  ctx.display.wait_for_key();  // the key is discarded
  if (ctx.state.run.spawned_flag) throw ProgramExit{generator_exit::kFatal};
  finish_and_unwind(ctx, generator_exit::kFatal);
}

int end_after_internal_error(RunContext& ctx, const char* what) noexcept {
  try {
    // Closing without the checks of the end of run: nothing of this run is to be kept.
    ctx.state.output.side_file.reset();
    ctx.state.files = OpenFiles{};
    release_save_buffer(ctx.state.progress);
    ctx.out << "Internal error: " << what << "\n\n";
    ctx.out.flush();
  } catch (...) {
    // The status still tells the caller what happened.
  }
  return generator_exit::kInternalError;
}

void raise_damaged_files_alert(RunContext& ctx) {
  // A spawned run shows nothing; its status tells the calling program that the project
  // files are damaged.
  if (ctx.state.run.spawned_flag) {
    ctx.out.flush();
    throw ProgramExit{generator_exit::kDamaged};
  }
  DisplayService& d = ctx.display;
  d.close_window(progress_window_rect());
  const WindowRect alert = alert_window_rect(ctx.state.geometry);
  d.open_alert_window(alert);
  write_alert_texts(ctx, alert);
  d.prepare_button_first();
  d.prepare_button_second();
  d.define_button(kButtonRow, kButtonColumn, std::string(kButtonLabel));
  bool finished = false;
  do {
    finished = d.wait_for_button(kButtonRow, kButtonColumn);
    const ButtonStatus status = d.status();
    if (status.reports_finish == 1) finished = status.finished == 1;
  } while (!finished);
  finish_and_unwind(ctx, generator_exit::kDamaged);
}

void check_written(RunContext& ctx, bool ok, const std::string& name) {
  if (ok) return;
  print_write_error(ctx.out, name);
  enter_fatal_pause(ctx);
}

}  // namespace qz
