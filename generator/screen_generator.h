#pragma once

#include "generator/generation_state.h"
#include "generator/run_context.h"

// Screens and rows: each screen is planned, then written as its fragments around its rows,
// with the lines its fragments addressed to the screen side file (screen_side_file.h)
// appended at its end.
namespace qz {

// Generates the screen that begins with the entry in the entry text, and advances the screen
// counter. On return the entry text holds the first entry of the next screen.
void generate_screen(RunContext& ctx);

// Generates the row of the cursor on the screen of `plan`: its row fragment, then the items of
// its slots, moving the cursor's column. A document item the row emits becomes `document`.
void generate_row(RunContext& ctx, const ScreenPlan& plan, SlotCursor& cursor,
                  ScreenDocument& document);

}  // namespace qz
