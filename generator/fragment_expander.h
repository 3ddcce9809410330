#pragma once

#include <string>

#include "generator/run_context.h"

namespace qz {

// Copies template fragment `fragment_name` ("qzproto.f01" .. "qzproto.f19"), found in the
// program directory, line by line into the main output file or the screen side file, with
// the values its lines ask for. A fragment that cannot be opened ends the run through the
// fatal pause.
void expand_fragment(RunContext& ctx, const std::string& fragment_name);

}  // namespace qz
