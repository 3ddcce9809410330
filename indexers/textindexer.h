#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"

// The program `textindexer`: builds the index file (.qze) of a project in its text form, one
// line per indexed hierarchy record, from the hierarchy file (.qzh) alone.
namespace qz {

// args[0] is the program's path, args[1] the project base name. Returns the exit status of a
// run that ends normally (0, or 1 for a wrong command line); other endings throw ProgramExit.
int run_textindexer(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                    long process_id);

}  // namespace qz
