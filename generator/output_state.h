#pragma once

#include <cstdint>

// The generated text being written: the main output file, the screen side file, and the
// count of lines written to the main output file.
namespace qz {

struct OutputState {
  uint32_t main_lines_written = 0;
};

}  // namespace qz
