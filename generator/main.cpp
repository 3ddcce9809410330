/*
 * Builds the run's context around the real file system and the display, hands control to the
 * generator, and turns its ending, by return or by exception, into the process exit status.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/program_exit.h"
#include "common/signal_cleanup.h"
#include "generator/display/real_display.h"
#include "generator/driver.h"
#include "generator/endings.h"
#include "generator/program_path.h"
#include "generator/run_context.h"

int main(int argc, char** argv) {
  // A main output file being written is deleted when a signal ends the program.
  qz::install_signal_cleanup();
  // With argc 0 nothing is skipped: starting at argv + 1 would put the range's begin past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program_path = qz::own_program_path(argc > 0 ? argv[0] : nullptr);
  qz::RealDisplay display;
  qz::RunContext ctx{qz::real_file_system(), display.service(), display.out(), {}};
  int status = 0;
  try {
    status = qz::run_generator(ctx, args, program_path);
  } catch (const qz::ProgramExit& e) {
    // A ProgramExit already carries its status, so it bypasses the internal-error ending.
    status = e.status;
  } catch (const std::exception& e) {
    display.restore();
    status = qz::end_after_internal_error(ctx, e.what());
  } catch (...) {
    display.restore();
    status = qz::end_after_internal_error(ctx, "unknown exception");
  }
  display.out().flush();
  return status;
}
