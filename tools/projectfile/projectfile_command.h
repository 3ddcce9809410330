#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/program_runner.h"

// The command line of projectfile:
//   projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR] [--page FILE.json]
//                                            makes the HTML application OUTDIR/index.html
//   projectfile pack DESCRIPTION.json BASE   writes BASE.qzh, BASE.qzv and BASE.qzg
//   projectfile dump BASE                    prints the project as a JSON description
//   projectfile --help
// Messages go to `err` as "projectfile: message"; the JSON of a dump and the help go to `out`.
namespace qz::projectfile {

// `args` are the arguments after the program name. Returns the exit status. `runner` runs
// the indexer and the generator for build; without one, build is refused.
int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err, ProgramRunner* runner = nullptr);

}  // namespace qz::projectfile
