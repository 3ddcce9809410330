// PCX picture headers from outside, through icon size: the input's first four bytes are the
// screen width and height of the settings record (little-endian 16-bit, refused below 8
// pixels as the set-up refuses them), the rest is the icon picture file. The item is measured
// as a hierarchy item and as a viewable item, and the button it gives is laid out as the
// planner lays out a screen's first item.
#include "generator/icon_size.h"

#include <cmath>

#include "common/little_endian.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/row_metrics.h"
#include "generator/testing/run_steps.h"

namespace {

using qz::fuzzing::check;

void lay_out(qz::GenerationState& s, const qz::IconSize& size) {
  qz::PlanGrid l;
  l.min_column_gap_chars = 1.0f;
  l.row_gap_lines = 1.5f;
  l.item_heights[0] = size.height;
  l.column_width = size.width;
  l.row_height = size.height;
  l.row_heights[0] = size.height;
  l.metrics.items_per_row = qz::slot_count(l, s.setup.geometry);
  l.metrics = qz::compute_row_metrics(l, s.setup.geometry);
  static_cast<void>(qz::fits_on_screen(l, s.setup.geometry));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int16_t width = qz::get_i16(data, 0);
  const int16_t height = qz::get_i16(data, 2);
  if (width < 8 || height < 8) return 0;
  const std::string picture(reinterpret_cast<const char*>(data + 4), size - 4);

  for (const bool viewable : {false, true}) {
    qz::fuzzing::MemoryRun run(true);
    qz::GenerationState& s = run.state();
    s.setup.settings.screen_width_px = width;
    s.setup.settings.screen_height_px = height;
    qz::set_text_grid(s.setup.geometry, s.setup.settings);
    qz::set_layout_bands(s.setup.geometry, 10, 10);
    run.fs.files["ICON.PCC"] = picture;
    s.item.hierarchy.item_name = "Harbour";
    s.item.hierarchy.viewable_number = viewable ? 1 : 0;
    (viewable ? s.item.viewable.icon_file : s.item.hierarchy.icon_file) = "ICON";
    s.item.viewable.item_name = "Map";
    qz::IconSize got;
    const int ended = run.ends([&] { got = qz::testing::measure_item_icon(*run.ctx); });
    check(ended == -1, "icon size in memory never ends the run");
    check(got.width >= 0 && got.height >= 0, "a button is never of negative size");
    const bool whole = picture.size() >= 128;
    check(run.fs.files.count("P.ERR") == (whole ? 0u : 1u),
          "exactly a short picture is reported missing");
    lay_out(s, got);
  }
  return 0;
}
