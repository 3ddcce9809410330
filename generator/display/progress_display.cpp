/*
 * Derives the windows' sizes and the save buffer's size from the lengths of the texts, so a
 * changed text carries through to all of them.
 */
#include "generator/display/progress_display.h"

#include <algorithm>
#include <string>

namespace qz {
namespace {

constexpr int kProgressLength = static_cast<int>(kProgressText.size());
constexpr int kLongestAlertLine =
    static_cast<int>(std::max({kAlertLine1.size(), kAlertLine2.size(), kAlertLine3.size()}));

}  // namespace

WindowRect progress_window_rect() { return {1, 1, kProgressLength + 11, 6}; }

// The longest line has 67 characters, so the window is 80 wide; a 60 x 80 screen puts it at row
// 26, column 0.
WindowRect alert_window_rect(int text_rows, int text_columns) {
  const int width = kLongestAlertLine + 13;
  // C's integer division truncates toward zero, also for a screen smaller than the window.
  return {(text_rows - 7) / 2, (text_columns - width) / 2, width, 7};
}

int64_t save_buffer_bytes(int16_t display_depth_factor) {
  // The alert decides: 7 x 67 + 91 = 560 exceeds 6 x 27 + 66 = 228, so factor 1 gives 4480 bytes.
  const int64_t w = std::max(6 * kProgressLength + 66, 7 * kLongestAlertLine + 91);
  return w * display_depth_factor * 8;
}

void open_progress_window(DisplayService& display, size_t save_buffer_size) {
  display.set_save_buffer(save_buffer_size);
  display.open_window(progress_window_rect());
  display.write_text(kProgressTextRow, kProgressTextColumn, std::string(kProgressText));
}

}  // namespace qz
