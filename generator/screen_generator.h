#pragma once

#include "generator/run_context.h"

// Screens and rows: each screen is planned, then written as its fragments around its rows,
// with the lines its fragments addressed to the screen side file (screen_side_file.h)
// appended at its end.
namespace qz {

// Generates the screen that begins with the entry in the entry text, and advances the screen
// counter. On return the entry text holds the first entry of the next screen.
void generate_screen(RunContext& ctx);

// Generates row current_row: its row fragment, then the items of its slots.
void generate_row(RunContext& ctx);

}  // namespace qz
