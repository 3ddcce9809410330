#pragma once

// The one way a program ends from deep inside its work: the code that meets the ending throws
// ProgramExit with the exit status, and only main() catches it and returns the status. Nothing
// below main() calls exit().
namespace qz {

struct ProgramExit {
  int status;
};

}  // namespace qz
