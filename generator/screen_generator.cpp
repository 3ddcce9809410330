#include "generator/screen_generator.h"

#include "generator/fragment_expander.h"
#include "generator/item_emitter.h"
#include "generator/screen_planner.h"
#include "generator/screen_side_file.h"

namespace qz {
namespace {

// An item emitted on its own, after the rows: one that takes no slot still gives the slot at
// the cursor back, as in a row, and the codes of the screen's trailer read the cursor so.
void emit_item_outside_rows(RunContext& ctx) {
  if (emit_item(ctx)) return;
  ScreenPlan& l = ctx.state.layout;
  l.current_column = static_cast<int16_t>(l.current_column - 1);
}

}  // namespace

void generate_row(RunContext& ctx) {
  GenerationState& state = ctx.state;
  ScreenPlan& l = state.layout;
  if (state.run.debug_flag) ctx.out << "  *** row" << l.current_row << " ***\n";
  expand_fragment(ctx, "qzproto.f05");
  // Both bounds are read again before every slot. Every item advances to the next entry; one
  // that takes no slot leaves the column where it is, so the next item takes the same slot.
  l.current_column = 0;
  while (l.current_column < l.items_per_row + l.has_rectangle &&
         state.entry.entry_end_pos < l.screen_end_pos) {
    if (emit_item(ctx)) l.current_column = static_cast<int16_t>(l.current_column + 1);
  }
}

void generate_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  ScreenPlan& l = state.layout;

  // A fresh screen side file.
  open_screen_side_file(ctx);

  // The plan, then the screen's head.
  state.layout = plan_screen(ctx);
  expand_fragment(ctx, "qzproto.f04");
  if (state.run.debug_flag) ctx.out << "*** screen" << state.screen.screen_number << " ***\n";

  // The rows.
  for (l.current_row = 0; l.current_row < l.row_count;
       l.current_row = static_cast<int16_t>(l.current_row + 1)) {
    generate_row(ctx);
  }
  // Rows that emitted no entry would leave the index at this screen's first entry, and the
  // next screen would start there again for ever: the first entry is emitted on its own.
  if (l.row_count != 0 && state.entry.entry_start_pos == l.screen_start_pos) {
    emit_item_outside_rows(ctx);
  }

  // A screen without rows shows its first entry alone.
  if (l.row_count == 0) emit_item_outside_rows(ctx);

  // The entry now current begins the next screen.
  l.screen_start_pos = state.entry.entry_start_pos;

  // The trailer: the page fragment of a screen of a group of several pages, the document
  // fragment of a screen with a document, the screen's end.
  if (state.screen.page_number != 0) {
    expand_fragment(ctx, l.document_name.empty() ? "qzproto.f02" : "qzproto.f18");
  }
  if (!l.document_name.empty()) expand_fragment(ctx, "qzproto.f19");
  expand_fragment(ctx, "qzproto.f03");

  // The deferred lines, then the closing fragment.
  append_screen_side_file(ctx);
  expand_fragment(ctx, "qzproto.f06");

  // On to the next screen.
  state.screen.screen_has_document = false;
  state.screen.screen_number = static_cast<int16_t>(state.screen.screen_number + 1);
}

}  // namespace qz
