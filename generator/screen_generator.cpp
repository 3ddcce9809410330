#include "generator/screen_generator.h"

#include "generator/fragment_expander.h"
#include "generator/item_emitter.h"
#include "generator/screen_planner.h"
#include "generator/screen_side_file.h"

namespace qz {
namespace {

// Emits the item at the cursor and takes the document it reports; returns whether it took a
// slot.
bool emit_into(RunContext& ctx, const ScreenPlan& plan, const SlotCursor& cursor,
               ScreenDocument& document) {
  EmittedItem item = emit_item(ctx, plan, cursor, document);
  if (item.document) document = {true, std::move(*item.document)};
  return item.took_slot;
}

}  // namespace

void generate_row(RunContext& ctx, const ScreenPlan& plan, SlotCursor& cursor,
                  ScreenDocument& document) {
  GenerationState& state = ctx.state;
  if (state.run.debug_flag) ctx.out << "  *** row" << cursor.row << " ***\n";
  expand_fragment(ctx.run_files(),
                  {state.setup, state.counters.screen_number, plan, cursor, document, state.item},
                  "qzproto.f05");
  // Both bounds are read before every slot. Every item advances to the next entry; one that
  // takes no slot leaves the column where it is, so the next item takes the same slot.
  const int slots = plan.grid.metrics.items_per_row + plan.has_rectangle;
  cursor.column = 0;
  while (cursor.column < slots && state.entry.entry_end_pos < plan.screen_end_pos) {
    if (emit_into(ctx, plan, cursor, document))
      cursor.column = static_cast<int16_t>(cursor.column + 1);
  }
}

void generate_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const RunFiles files = ctx.run_files();

  // A fresh screen side file.
  open_screen_side_file(files);

  // The plan, then the screen's head. The slot cursor starts where the planner left it; the
  // screen has no document yet.
  const ScreenPlan plan = plan_screen(ctx);
  SlotCursor cursor = plan.grid.cursor;
  ScreenDocument document;
  const auto expand = [&](const char* fragment) {
    expand_fragment(files,
                    {state.setup, state.counters.screen_number, plan, cursor, document, state.item},
                    fragment);
  };
  expand("qzproto.f04");
  if (state.run.debug_flag) ctx.out << "*** screen" << state.counters.screen_number << " ***\n";

  // The rows.
  const int16_t row_count = plan.grid.metrics.row_count;
  for (cursor.row = 0; cursor.row < row_count; cursor.row = static_cast<int16_t>(cursor.row + 1)) {
    generate_row(ctx, plan, cursor, document);
  }
  // Rows that emitted no entry would leave the index at this screen's first entry, and the
  // next screen would start there again for ever: the first entry is emitted on its own. So
  // is the first entry of a screen without rows. An item emitted on its own that takes no slot
  // still gives the slot at the cursor back, as in a row, and the codes of the screen's
  // trailer read the cursor so.
  if (row_count == 0 || state.entry.entry_start_pos == plan.screen_start_pos) {
    if (!emit_into(ctx, plan, cursor, document)) {
      cursor.column = static_cast<int16_t>(cursor.column - 1);
    }
  }

  // The trailer: the page fragment of a screen of a group of several pages, the document
  // fragment of a screen with a document, the screen's end.
  if (state.counters.group_page != 0) {
    expand(document.name.empty() ? "qzproto.f02" : "qzproto.f18");
  }
  if (!document.name.empty()) expand("qzproto.f19");
  expand("qzproto.f03");

  // The deferred lines, then the closing fragment.
  append_screen_side_file(files);
  expand("qzproto.f06");

  // On to the next screen, which begins at the entry now current.
  state.counters.screen_number = static_cast<int16_t>(state.counters.screen_number + 1);
}

}  // namespace qz
