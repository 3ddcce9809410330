#pragma once

#include <string>

#include "generator/run_context.h"

// The screen layout planner: which index entries the coming screen shows, how large its
// buttons are, how its slots are arranged, and what the screen is called.
namespace qz {

// True when two entry texts belong to the same screen group: the same length, and keys (the
// text behind the four-character entry code) that agree in all characters but the last.
bool same_screen_group(const std::string& a, const std::string& b);

// Plans the screen that begins with the entry in the entry text and returns its plan. On
// entry the index file stands behind that entry and the plan of the screen before holds its
// position (screen_start_pos); on return the entry text holds the screen's first entry again
// and the index file stands behind it. The planner reads the group's records and measures
// their icons on the way, and counts the group's pages in page_number.
[[nodiscard]] ScreenPlan plan_screen(RunContext& ctx);

}  // namespace qz
