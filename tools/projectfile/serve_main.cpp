#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/signal_cleanup.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/program_runner.h"
#include "tools/projectfile/projectfile_command.h"
#include "tools/projectfile/serve_command.h"

// The live preview's own program, which projectfile serve runs in its place as
// `projectfile-serve FOLDER serve ARGS...` (see preview_program.h): it reads serve's command line
// as projectfile does and serves, finding the indexer, the generator and the templates from
// projectfile's FOLDER.
int main(int argc, char** argv) {
  qz::install_signal_cleanup();
  if (argc < 3 || std::string(argv[2]) != "serve") {
    std::cerr << "projectfile-serve: the live preview of projectfile serve; run it as\n"
                 "  projectfile serve DESCRIPTION.json|BASE [--port N] [--host ADDR]\n";
    return qz::projectfile_exit::kUsage;
  }
  const std::string program_folder = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const auto preview = [&program_folder](const std::vector<std::string>&,
                                         const qz::projectfile::ServeRequest& request,
                                         qz::FileSystem& fs,
                                         qz::projectfile::FileReplacer& replacer,
                                         qz::projectfile::ProgramRunner& runner, std::ostream& out,
                                         std::ostream& err) {
    qz::projectfile::ServeRequest from_projectfile = request;
    from_projectfile.build.program_folder = program_folder;
    return qz::projectfile::serve_preview(from_projectfile, fs, replacer, runner, out, err);
  };
  try {
    return qz::projectfile::run_projectfile(
        args, qz::real_file_system(), qz::projectfile::real_file_replacer(), std::cout, std::cerr,
        &qz::projectfile::real_program_runner(), preview);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "projectfile: Internal error: " << e.what() << "\n";
    return qz::projectfile_exit::kInternalError;
  }
}
