#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What the progress display of an interactive run holds between the set-up and the ending.
namespace qz {

struct ProgressState {
  // The memory block handed to the display service for the windows it opens; allocated when
  // the progress window is shown and released by whichever ending ends the run.
  std::unique_ptr<uint8_t[]> save_buffer;
  size_t save_buffer_size = 0;
};

}  // namespace qz
