#pragma once

#include <string>

// What the command line and the program's own path decide for the whole run.
namespace qz {

struct RunOptions {
  bool spawned_flag = false;  // /SPAWNED: nothing shown, the run reports through its status
  bool debug_flag = false;    // /debug: trace lines on standard output
  std::string project_base_name;
  std::string program_directory;  // ends with the separator; fragments are opened below it
  std::string program_name;       // without directory and extension; for the SYNTAX line
};

}  // namespace qz
