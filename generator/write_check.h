#pragma once

#include <string>

#include "generator/run_context.h"

namespace qz {

// For every write to an output file of the run: when `ok` is false (the bytes were not
// written), prints "Error writing NAME" with the file name as built and ends the run through
// the fatal pause.
void check_written(RunContext& ctx, bool ok, const std::string& name);

}  // namespace qz
