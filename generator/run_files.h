#pragma once

#include "common/file_system.h"
#include "generator/endings.h"
#include "generator/generation_state.h"

namespace qz {

// What the parts that read template fragments and write the run's output files reach, and
// nothing more of the run: the file layer, the options (the project base name, the program
// directory), the endings a failure takes, the output being written and the fragments read so
// far.
struct RunFiles {
  FileSystem& fs;
  const RunOptions& options;
  Endings endings;
  OutputState& output;
  FragmentLines& fragment_lines;
};

}  // namespace qz
