// Template fragment lines from outside: the input is the fragment qzproto.f01, expanded with
// a small fixed generation state (a 640 x 480 screen, a planned screen of three rows, a
// current item with its records and an icon picture of 100 x 50 pixels), once while the
// screen side file is open and once after it is closed.
#include "common/hierarchy_record.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/fragment_expander.h"
#include "generator/testing/run_steps.h"

namespace {

using qz::fuzzing::check;

void fixed_state(qz::GenerationState& s, qz::testing::TestScreen& screen) {
  qz::PlanGrid& l = screen.plan.grid;
  for (int i = 0; i < 3; ++i) l.row_heights[i] = 0.125f;
  l.metrics.row_count = 3;
  l.metrics.items_per_row = 4;
  screen.cursor = {1, 2};
  l.column_width = 0.3125f;
  l.row_height = 0.125f;
  l.metrics.grid_top = 0.25f;
  l.metrics.grid_left = 0.05f;
  l.metrics.row_gap = 0.1f;
  l.metrics.column_gap = 0.15f;
  screen.plan.screen_name = "PNL_1";
  screen.document.name = "DOC.TXT";
  qz::HierarchyRecord& h = s.item.hierarchy;
  h.wbs = "12";
  h.viewable_number = 1;
  h.item_name = "Harbour";
  h.icon_file = "ICON";
  h.hot_key = 'h';
  h.rect_x1 = 10;
  h.rect_y1 = 20;
  h.rect_x2 = 110;
  h.rect_y2 = 70;
  h.extra_text_1 = "one";
  h.extra_text_2 = "";
  qz::ViewableRecord& v = s.item.viewable;
  v.item_number = 1;
  v.pathname = "MAP.PCX";
  v.label = "";
  v.icon_file = "ICON";
  v.item_name = "Map";
  v.hot_key = 'M';
  v.extra_number_1 = -7;
  v.flags = 0xA5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::fuzzing::MemoryRun run(true, 32 << 10);
  run.fs.files["prog/qzproto.f01"] = std::string(reinterpret_cast<const char*>(data), size);
  run.fs.files["ICON.PCC"] = qz::testing::pcx_header(100, 50);
  run.open_project();
  run.open_side_file();
  qz::testing::TestScreen screen;
  fixed_state(run.state(), screen);
  for (int pass = 0; pass < 2; ++pass) {
    const int ended = run.ends([&] { qz::testing::expand(*run.ctx, "qzproto.f01", screen); });
    // Only a full disk ends the run.
    check(ended == -1 || run.out.str().find("Error writing") != std::string::npos,
          "a fragment ends the run only when its output cannot be written");
    if (ended != -1) return 0;
    if (pass == 0) {
      run.state().output.side_file->close();
      run.state().output.side_file.reset();
    }
  }
  // Every line written to the main output file is counted.
  const std::string& main = run.fs.files["P.qzs"];
  size_t lines = 0;
  for (size_t i = 0; i + 1 < main.size(); ++i) lines += main[i] == '\r' && main[i + 1] == '\n';
  check(lines == run.state().output.main_lines_written, "every line written is counted");
  return 0;
}
