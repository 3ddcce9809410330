#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/file_replacer.h"

// The command line of projectfile:
//   projectfile pack DESCRIPTION.json BASE   writes BASE.qzh, BASE.qzv and BASE.qzg
//   projectfile dump BASE                    prints the project as a JSON description
//   projectfile --help
// Messages go to `err` as "projectfile: message"; the JSON of a dump and the help go to `out`.
namespace qz::projectfile {

// `args` are the arguments after the program name. Returns the exit status.
int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err);

}  // namespace qz::projectfile
