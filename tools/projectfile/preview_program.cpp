/*
 * Builds the command line of the preview program and replaces the running process with it, coming
 * back only when that fails.
 */
#include "tools/projectfile/preview_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/projectfile/exit_status.h"

namespace qz::projectfile {

std::string preview_program_path(const std::string& program_folder) {
  return program_folder + "/" QZ_PREVIEW_FROM_BINDIR;
}

int hand_on_to_preview_program(const std::vector<std::string>& args,
                               const std::string& program_folder, std::ostream& out,
                               std::ostream& err) {
  const std::string program = preview_program_path(program_folder);
  std::vector<std::string> words{program, program_folder};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not change from here to the exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Text still buffered would be lost with this process's memory.
  out.flush();
  err.flush();
  ::execv(program.c_str(), argv.data());
  err << "projectfile: serve: the preview program " << program
      << " could not be started: " << std::strerror(errno) << "\n";
  err.flush();
  return projectfile_exit::kBadData;
}

}  // namespace qz::projectfile
