#pragma once

#include <ostream>
#include <string>

#include "generator/generation_state.h"

// The three ways a generation run ends. The end of run returns its status to the driver; the
// two endings met deep inside the run end the program by throwing ProgramExit (caught in
// main) with the status of their kind of run.
namespace qz {

class DisplayService;
struct RunContext;

// What the endings met deep inside the run read: the display service and standard output,
// the options (a spawned run shows nothing; the alert names the project), the progress window
// to give back, and the screen the alert is centred on.
struct Endings {
  DisplayService& display;
  std::ostream& out;
  const RunOptions& options;
  ProgressWindow& progress;
  const Geometry& geometry;
};

// Normal end: closes the project and output files and moves the main output file into place;
// interactive runs finish through the display service. Returns the exit status: 0, or 2 when
// the run reported damaged data and went on (the main output file is then dropped and the old
// one stays). A main output file that cannot be closed whole or moved into place ends the run
// through the fatal pause instead.
int end_run(RunContext& ctx);

// After an unrecoverable error whose message is already printed: waits for a key, then ends.
[[noreturn]] void enter_fatal_pause(const Endings& endings);

// An exception that no part of the generator expected, met after the display was put back:
// the run's files are closed (so that no temporary file stays), "Internal error: WHAT" is
// printed, and the exit status is returned. Never throws.
int end_after_internal_error(RunContext& ctx, const char* what) noexcept;

// Damaged project files: an interactive run shows the alert and waits for ESCAPE; a spawned
// run ends at once with status 2.
[[noreturn]] void raise_damaged_files_alert(const Endings& endings);

// For every write to an output file of the run: when `ok` is false (the bytes were not
// written), prints "Error writing NAME" with the file name as built and ends the run through
// the fatal pause.
void check_written(const Endings& endings, bool ok, const std::string& name);

}  // namespace qz
