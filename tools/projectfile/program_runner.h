#pragma once

#include <string>
#include <vector>

// Runs the system's programs for projectfile build: one program at a time, in a folder of its
// own choosing, with standard input from /dev/null (so a pause that waits for a key ends at
// once), default signal handling and an empty signal mask, and its standard output and
// standard error collected.
namespace qz::projectfile {

struct ProgramRun {
  bool started = false;
  int status = -1;  // the exit status, or -1 when the program was ended by a signal
  int signal = 0;   // the signal that ended it
  std::string output;
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` with `argv` (argv[0] included, which need not be the program's path) in
  // `folder`, and waits for it to end.
  virtual ProgramRun run(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& folder) = 0;
  // Whether `program` names a file this user may run; by default asks the machine.
  virtual bool can_run(const std::string& program);
};

ProgramRunner& real_program_runner();

// The folder this program was started from, its links resolved (from /proc/self/exe); empty
// when it cannot be told.
std::string own_program_folder();

}  // namespace qz::projectfile
