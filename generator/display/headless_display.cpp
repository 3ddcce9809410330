/*
 * Takes one byte of the stream as one key, so the alert needs a further call after any byte but
 * ESCAPE.
 */
#include "generator/display/headless_display.h"

namespace qz {
namespace {

constexpr int kEscape = 0x1B;

}  // namespace

bool HeadlessDisplay::wait_for_button(int, int) {
  const int key = keys_.get();
  return key == kEscape || key == std::istream::traits_type::eof();
}

void HeadlessDisplay::wait_for_key() { keys_.get(); }

}  // namespace qz
