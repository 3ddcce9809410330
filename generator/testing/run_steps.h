#pragma once

// The steps of a generation run as the tests call them on a whole run context: each hands the
// step the parts of the run it takes. A screen of the tests is set up as a test needs it.
#include <string>

#include "generator/fragment_expander.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"
#include "generator/run_context.h"

namespace qz::testing {

inline void read_next_entry(RunContext& ctx) {
  read_next_index_entry(ctx.state.entry, *ctx.state.files.index_file);
}

inline void read_and_check(RunContext& ctx) {
  GenerationState& s = ctx.state;
  read_and_check_records(s.files, s.entry, s.item, s.damaged_data, ctx.endings());
}

inline IconSize measure_item_icon(RunContext& ctx) {
  return measure_icon(ctx.run_files(), ctx.state.setup, ctx.state.item);
}

// The screen a test expands fragments on: its plan, slot cursor and document.
struct TestScreen {
  ScreenPlan plan;
  SlotCursor cursor;
  ScreenDocument document;
};

inline FragmentView view_of(RunContext& ctx, const TestScreen& screen) {
  GenerationState& s = ctx.state;
  return {s.setup, s.counters.screen_number, screen.plan, screen.cursor, screen.document, s.item};
}

inline void expand(RunContext& ctx, const std::string& fragment, const TestScreen& screen = {}) {
  expand_fragment(ctx.run_files(), view_of(ctx, screen), fragment);
}

}  // namespace qz::testing
