#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/program_runner.h"
#include "tools/projectfile/serve_command.h"

// The command line of projectfile:
//   projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR] [--page FILE.json]
//                                            makes the HTML application OUTDIR/index.html
//   projectfile pack DESCRIPTION.json BASE   writes BASE.qzh, BASE.qzv and BASE.qzg
//   projectfile dump BASE                    prints the project as a JSON description
//   projectfile --help
// Messages go to `err` as "projectfile: message"; the JSON of a dump and the help go to `out`.
namespace qz::projectfile {

// What serve does once its command line has been read and found good: it is given that command
// line (`args`, as run_projectfile got it) and the request made of it, and returns the exit
// status. The preview's own program runs the preview (serve_preview); projectfile hands the
// command line on to that program.
using ServeEntry = std::function<int(
    const std::vector<std::string>& args, const ServeRequest& request, FileSystem& fs,
    FileReplacer& replacer, ProgramRunner& runner, std::ostream& out, std::ostream& err)>;

// `args` are the arguments after the program name. Returns the exit status. `runner` runs
// the indexer and the generator for build and serve; without one, both are refused, and serve
// also without `serve_entry`.
int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err, ProgramRunner* runner = nullptr,
                    const ServeEntry& serve_entry = {});

}  // namespace qz::projectfile
