#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "generator/generation_state.h"

namespace qz {

// Reads the arguments that follow the program path into the run options: /SPAWNED or /debug
// before or after the project base name (only when exactly two arguments are given, and
// compared exactly), the program directory and name from the program's own path. Anything
// else prints "SYNTAX:   NAME <FILENAME>" and ends the program with status 1.
void read_command_line(const std::vector<std::string>& args, const std::string& program_path,
                       RunOptions& run, std::ostream& out);

}  // namespace qz
