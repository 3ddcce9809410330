#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_system.h"

// The generated text being written: the main output file, the screen side file, and the
// count of lines written to the main output file.
namespace qz {

struct OutputState {
  uint32_t main_lines_written = 0;
  std::string side_file_path;  // project base name + ".qzt"
  // Open from the start of a screen to the append; no side file is open between screens.
  std::unique_ptr<WriteFile> screen_side_file;
};

}  // namespace qz
