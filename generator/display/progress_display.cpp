#include "generator/display/progress_display.h"

#include <algorithm>
#include <new>
#include <string>

#include "common/program_exit.h"
#include "generator/exit_status.h"

namespace qz {
namespace {

constexpr int kProgressLength = static_cast<int>(kProgressText.size());
constexpr int kLongestAlertLine =
    static_cast<int>(std::max({kAlertLine1.size(), kAlertLine2.size(), kAlertLine3.size()}));

}  // namespace

WindowRect progress_window_rect() { return {1, 1, kProgressLength + 11, 6}; }

WindowRect alert_window_rect(const Geometry& g) {
  const int width = kLongestAlertLine + 13;
  // C's integer division truncates toward zero, also for a screen smaller than the window.
  return {(g.text_rows - 7) / 2, (g.text_columns - width) / 2, width, 7};
}

int64_t save_buffer_bytes(int16_t display_depth_factor) {
  const int64_t w = std::max(6 * kProgressLength + 66, 7 * kLongestAlertLine + 91);
  return w * display_depth_factor * 8;
}

void show_progress_window(RunContext& ctx) {
  GenerationState& state = ctx.state;
  const int64_t bytes = save_buffer_bytes(state.geometry.display_depth_factor);
  uint8_t* buffer = bytes < 0 ? nullptr : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (!buffer) {
    ctx.out << "Not enough memory\n\n";
    ctx.out.flush();
    throw ProgramExit{generator_exit::kNoMemory};
  }
  state.progress.save_buffer.reset(buffer);
  state.progress.save_buffer_size = static_cast<size_t>(bytes);

  ctx.display.set_save_buffer(state.progress.save_buffer_size);
  ctx.display.open_window(progress_window_rect());
  ctx.display.write_text(kProgressTextRow, kProgressTextColumn, std::string(kProgressText));
}

void release_save_buffer(ProgressWindow& progress) {
  progress.save_buffer.reset();
  progress.save_buffer_size = 0;
}

}  // namespace qz
