#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/signal_cleanup.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/preview_program.h"
#include "tools/projectfile/program_runner.h"
#include "tools/projectfile/projectfile_command.h"

int main(int argc, char** argv) {
  // The part files of a pack are deleted when a signal ends the program before they are moved.
  qz::install_signal_cleanup();
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // serve, once its command line is found good, becomes the preview's own program.
    const auto serve = [](const std::vector<std::string>& serve_args,
                          const qz::projectfile::ServeRequest& request, qz::FileSystem&,
                          qz::projectfile::FileReplacer&, qz::projectfile::ProgramRunner&,
                          std::ostream& out, std::ostream& err) {
      return qz::projectfile::hand_on_to_preview_program(serve_args, request.build.program_folder,
                                                         out, err);
    };
    return qz::projectfile::run_projectfile(
        args, qz::real_file_system(), qz::projectfile::real_file_replacer(), std::cout, std::cerr,
        &qz::projectfile::real_program_runner(), serve);
  } catch (const std::exception& e) {
    // A fault of the program itself: said, never an abort.
    std::cout.flush();
    std::cerr << "projectfile: Internal error: " << e.what() << "\n";
    return qz::projectfile_exit::kInternalError;
  }
}
