#pragma once

#include "generator/run_context.h"

// The three ways a generation run ends. Each ends the program (it throws ProgramExit, caught in
// main) with the status of its kind of run.
namespace qz {

// Normal end: closes the project and output files; interactive runs finish through the
// display service.
[[noreturn]] void end_of_run(RunContext& ctx);

// After an unrecoverable error whose message is already printed: waits for a key, then ends.
[[noreturn]] void fatal_pause(RunContext& ctx);

// Damaged project files: an interactive run shows the alert and waits for ESCAPE; a spawned
// run ends at once with status 2.
[[noreturn]] void damaged_files_alert(RunContext& ctx);

}  // namespace qz
