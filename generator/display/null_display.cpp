/*
 * Derives the answer of the display query from a size in text cells, at 8 pixels a cell each way:
 * 25 x 80 gives 640 x 200.
 */
#include "generator/display/null_display.h"

#include <algorithm>

namespace qz {
namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kCellPixels = 8;
// The depth factor of a text screen.
constexpr uint16_t kTextDepthFactor = 1;

}  // namespace

DisplayInfo display_info_for(int rows, int columns) {
  // Clamping keeps the casts to uint8_t from wrapping: 300 columns are reported as 255, not 44.
  rows = std::clamp(rows, 0, 255);
  columns = std::clamp(columns, 0, 255);
  DisplayInfo info;
  info.rows = static_cast<uint8_t>(rows);
  info.columns = static_cast<uint8_t>(columns);
  info.width_px = static_cast<uint16_t>(columns * kCellPixels);
  info.height_px = static_cast<uint16_t>(rows * kCellPixels);
  info.unused = 0;
  info.depth_factor = kTextDepthFactor;
  return info;
}

DisplayInfo NullDisplay::query() { return display_info_for(kScreenRows, kScreenColumns); }

}  // namespace qz
