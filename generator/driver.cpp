#include "generator/driver.h"

#include "common/index_entry.h"
#include "generator/command_line.h"
#include "generator/endings.h"
#include "generator/fragment_expander.h"
#include "generator/index_cursor.h"
#include "generator/screen_generator.h"
#include "generator/setup.h"

namespace qz {

int run_generator(RunContext& ctx, const std::vector<std::string>& args,
                  const std::string& program_path) {
  GenerationState& state = ctx.state;
  read_command_line(args, program_path, state.run, ctx.out);
  set_up_generation(ctx);

  // The prologue of the generated application, before any screen: no plan, slot cursor or
  // document.
  const ScreenPlan no_plan;
  const SlotCursor no_cursor;
  const ScreenDocument no_document;
  expand_fragment(
      ctx.run_files(),
      {state.setup, state.counters.screen_number, no_plan, no_cursor, no_document, state.item},
      "qzproto.f01");

  // The screens. Nothing has been read from the index file yet, so the first screen begins
  // at its start.
  read_next_index_entry(state.entry, *state.files.index_file);
  // Each screen reads on through the index file; the loop ends when a read is not a whole
  // entry, so a partial entry at the end of the file never becomes a screen of its own.
  while (state.entry.entry_bytes_read == static_cast<int16_t>(index_layout::kSize)) {
    generate_screen(ctx);
  }

  return end_run(ctx);
}

}  // namespace qz
