#pragma once

#include "generator/run_context.h"

// Screens and rows: each screen is planned, then written as its fragments around its rows,
// with the lines its fragments addressed to the screen side file appended at its end.
namespace qz {

// Generates the screen that begins with the entry in the entry text, and advances the screen
// counter. On return the entry text holds the first entry of the next screen.
void generate_screen(RunContext& ctx);

// Generates row current_row: its row fragment, then the items of its slots.
void generate_row(RunContext& ctx);

// Closes the screen side file and copies it to the main output file in pieces of at most 79
// characters (a line, or the part of a longer line that fits), counting every piece as a line.
void append_screen_side_file(RunContext& ctx);

}  // namespace qz
