/*
 * Takes options off a copy of the arguments, lowering n for each one, until only the project name
 * should be left in argv[0].
 */
#include "generator/command_line.h"

#include "common/program_exit.h"
#include "generator/exit_status.h"
#include "generator/program_path.h"

namespace qz {
namespace {

constexpr const char* kSpawned = "/SPAWNED";
constexpr const char* kDebug = "/debug";

}  // namespace

void read_command_line(const std::vector<std::string>& args, const std::string& program_path,
                       RunOptions& run, std::ostream& out) {
  std::vector<std::string> argv = args;
  size_t n = argv.size();

  // The two /SPAWNED checks are independent: the second looks at the argument as it was typed.
  if (n == 2) {
    const std::string second_as_typed = argv[1];
    // With /SPAWNED twice both checks match, n falls from 2 to 0 and the syntax line follows.
    if (argv[0] == kSpawned) {
      run.spawned_flag = true;
      argv[0] = argv[1];
      --n;
    }
    if (second_as_typed == kSpawned) {
      run.spawned_flag = true;
      --n;
    }
  }

  // Split before the count check below, because the syntax line prints the program name.
  const ProgramPathParts parts = split_program_path(program_path);
  run.program_directory = parts.directory;
  run.program_name = parts.name;

  // Only when /SPAWNED was not taken.
  if (n == 2) {
    if (argv[0] == kDebug) {
      run.debug_flag = true;
      // The name moves to the front, where the last line of the function reads it.
      argv[0] = argv[1];
      --n;
    } else if (argv[1] == kDebug) {
      run.debug_flag = true;
      --n;
    }
  }

  if (n != 1) {
    out << "SYNTAX:   " << run.program_name << " <FILENAME>\n\n";
    out.flush();
    throw ProgramExit{generator_exit::kSyntax};
  }
  run.project_base_name = argv[0];
}

}  // namespace qz
