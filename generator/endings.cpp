#include "generator/endings.h"

#include <string>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "generator/display/display_service.h"
#include "generator/display/progress_display.h"
#include "generator/exit_status.h"
#include "generator/run_context.h"

namespace qz {
namespace {

// An ending that is met deep inside the run: operation 09h puts the display back, then the
// program unwinds to main with the status.
[[noreturn]] void finish_and_unwind(const Endings& endings, int status) {
  endings.progress.release();
  endings.display.finish(status);
  throw ProgramExit{status};
}

// The seven texts of the alert, from the first line down to the third.
void write_alert_texts(DisplayService& d, const std::string& base, const WindowRect& alert) {
  const int row = alert.top;
  const int left = alert.left;
  const int base_length = static_cast<int>(base.size());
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
  OutputState& output = ctx.state.output;
  files.viewable_file.reset();
  files.hierarchy_file.reset();
  // The index file stays open until the program ends. The main output file takes the place of
  // the one it replaces only now, and only when the run met no damaged data; a run that ends
  // any other way drops it and leaves the old one as it was.
  const int status = ctx.state.damaged_data ? generator_exit::kDamaged : generator_exit::kDone;
  // What the run printed is out before the move: from the move on, a signal ends the program
  // at once, as a run that succeeded, and nothing of it may be lost then.
  ctx.out.flush();
  if (output.main_output && status == generator_exit::kDone) {
    const bool moved = put_project_file_in_place(*output.main_output);
    output.main_output.reset();
    check_written(ctx.endings(), moved, output.main_output_name);
  }
  output.main_output.reset();
  if (ctx.state.run.spawned_flag) return status;
  // The progress window is left on the screen; the service's finish takes it away.
  ctx.state.progress.release();
  ctx.display.finish(status);
  return status;
}

void enter_fatal_pause(const Endings& endings) {
  endings.out << kPausePrompt;
  endings.out.flush();
  endings.display.wait_for_key();  // the key is discarded
  if (endings.options.spawned_flag) throw ProgramExit{generator_exit::kFatal};
  finish_and_unwind(endings, generator_exit::kFatal);
}

int end_after_internal_error(RunContext& ctx, const char* what) noexcept {
  try {
    // Closing without the checks of the end of run: nothing of this run is to be kept.
    ctx.state.output.side_file.reset();
    ctx.state.files = OpenFiles{};
    ctx.state.output.main_output.reset();
    ctx.state.progress.release();
    ctx.out << "Internal error: " << what << "\n\n";
    ctx.out.flush();
  } catch (...) {
    // The status still tells the caller what happened.
  }
  return generator_exit::kInternalError;
}

void raise_damaged_files_alert(const Endings& endings) {
  // A spawned run shows nothing; its status tells the calling program that the project
  // files are damaged.
  if (endings.options.spawned_flag) {
    endings.out.flush();
    throw ProgramExit{generator_exit::kDamaged};
  }
  DisplayService& d = endings.display;
  d.close_window(progress_window_rect());
  const WindowRect alert =
      alert_window_rect(endings.geometry.text_rows, endings.geometry.text_columns);
  d.open_alert_window(alert);
  write_alert_texts(d, endings.options.project_base_name, alert);
  d.prepare_button_first();
  d.prepare_button_second();
  d.define_button(kButtonRow, kButtonColumn, std::string(kButtonLabel));
  bool finished = false;
  do {
    finished = d.wait_for_button(kButtonRow, kButtonColumn);
    const ButtonStatus status = d.status();
    if (status.reports_finish == 1) finished = status.finished == 1;
  } while (!finished);
  finish_and_unwind(endings, generator_exit::kDamaged);
}

void check_written(const Endings& endings, bool ok, const std::string& name) {
  if (ok) return;
  print_write_error(endings.out, name);
  enter_fatal_pause(endings);
}

}  // namespace qz
