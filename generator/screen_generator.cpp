#include "generator/screen_generator.h"

#include "common/project_files.h"
#include "common/text_file.h"
#include "generator/endings.h"
#include "generator/fragment_expander.h"
#include "generator/item_emitter.h"
#include "generator/screen_planner.h"

namespace qz {
namespace {

// Pieces of the side file as an 80-byte line buffer reads them: 79 characters at most.
constexpr size_t kSidePieceMax = 79;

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

void append_screen_side_file(RunContext& ctx) {
  OutputState& output = ctx.state.output;
  OpenFiles& files = ctx.state.files;

  const bool closed = output.side_file->close();
  output.side_file.reset();
  if (!closed) {
    print_write_error(ctx.out, output.side_file_path);
    enter_fatal_pause(ctx);
  }

  auto side = ctx.fs.open_read(output.side_file_path);
  if (!side) {
    ctx.out << "Error has occurred trying to open " << output.side_file_path << " for reading\n\n";
    enter_fatal_pause(ctx);
  }
  TextReader reader(*side);
  TextWriter writer(*files.main_output);
  std::string piece;
  while (reader.read_piece(piece, kSidePieceMax)) {
    if (!writer.write(piece)) {
      print_write_error(ctx.out, files.main_output_name);
      enter_fatal_pause(ctx);
    }
    ++output.main_lines_written;
  }
}

void generate_screen(RunContext& ctx) {
  GenerationState& state = ctx.state;
  ScreenPlan& l = state.layout;
  OutputState& output = state.output;

  // A fresh screen side file.
  output.side_file_path = project_file_name(state.run.project_base_name, kSideFileExt);
  output.side_file = ctx.fs.rewrite(output.side_file_path);
  if (!output.side_file) {
    ctx.out << "Can't open " << output.side_file_path << "\n\n";
    enter_fatal_pause(ctx);
  }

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
