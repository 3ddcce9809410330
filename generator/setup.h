#pragma once

#include "generator/run_context.h"

namespace qz {

// The generation set-up, run once with the project base name of the run options: opens the
// viewable item, hierarchy and index files and creates the main output file (a file that
// cannot be opened: "Can't open NAME", status 10), starts the display service in an
// interactive run, reads the widths of the marker lines of qzproto.f02 and qzproto.f18, asks
// the display service for its depth factor, reads the settings record (a screen under 8 pixels
// wide or high ends the run with status 2), derives the screen geometry, shows the progress
// window in an interactive run and sets the values and counters generation starts from.
void set_up_generation(RunContext& ctx);

}  // namespace qz
