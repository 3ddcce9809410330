#pragma once

#include <string>
#include <vector>

#include "generator/run_context.h"

namespace qz {

// One whole run of the generator: reads the command line (`args` are the arguments after the
// program path), runs the set-up, expands the prologue qzproto.f01, generates the screens
// while whole index entries remain, and ends the run. Returns the exit status of the end of
// run; every other ending unwinds by throwing ProgramExit with its status.
int run_generator(RunContext& ctx, const std::vector<std::string>& args,
                  const std::string& program_path);

}  // namespace qz
