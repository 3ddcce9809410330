#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_system.h"

// The generated text being written: the main output file, the screen side file, and the
// count of lines written to the main output file; and the missing-icon report.
namespace qz {

struct OutputState {
  // Lines written to the main output file so far, by any part of the run. The set-up sets it
  // to 0; the fragment expander and the append of the screen side file add to it; the fill
  // directive reads it.
  uint32_t main_lines_written = 0;

  // The screen side file: project base name + ".qzt", as built. Set by the screen generator
  // before it opens the file for a screen.
  std::string side_file_path;
  // The screen side file while it is open for writing, from the start of a screen to the
  // append at its end; null otherwise (a line meant for it is then discarded). Opened,
  // closed and reset by the screen generator; the fragment expander writes lines of kind "2"
  // to it.
  std::unique_ptr<WriteFile> side_file;

  // Lines written to the missing-icon report in this run. The set-up sets it to 0; the
  // report adds one per line. While it is 0 an earlier run's report is left untouched.
  uint32_t missing_icon_count = 0;
};

}  // namespace qz
