/*
 * Answers the display service without a screen: queries get a fixed 25 x 80 text size, each wait
 * consumes one input byte, and finishing leaves by exception instead of returning to the caller.
 */
#include "generator/headless_display.h"

#include <algorithm>

#include "common/program_exit.h"

namespace qz {
namespace {

constexpr int kEscape = 0x1B;
constexpr int kHeadlessRows = 25;
constexpr int kHeadlessColumns = 80;

}  // namespace

DisplayInfo display_info_for(int rows, int columns) {
  // Without the clamp the casts to 8 bits would wrap: 300 rows would become 44.
  rows = std::clamp(rows, 0, 255);
  columns = std::clamp(columns, 0, 255);
  DisplayInfo info;
  info.rows = static_cast<uint8_t>(rows);
  info.columns = static_cast<uint8_t>(columns);
  info.bx = static_cast<uint16_t>(columns * 8);
  info.cx = static_cast<uint16_t>(rows * 8);
  info.dx = 0;
  info.si = 1;
  return info;
}

DisplayInfo HeadlessDisplay::query() { return display_info_for(kHeadlessRows, kHeadlessColumns); }

uint8_t HeadlessDisplay::wait_for_button(int, int) {
  const int key = keys_.get();
  return key == kEscape || key == std::istream::traits_type::eof() ? 1 : 0;
}

void HeadlessDisplay::wait_for_key() { keys_.get(); }

void HeadlessDisplay::finish(int exit_status) { throw ProgramExit{exit_status}; }

}  // namespace qz
