#pragma once

#include <map>
#include <string>
#include <vector>

// Runs a built program as a user or a calling program would, for end-to-end tests.
namespace qz::testing {

struct ProgramRun {
  int status = -1;     // exit status, or 128 + signal number
  std::string output;  // everything written to standard output
};

struct RunOptions {
  std::string cwd;                         // empty: the current directory
  std::string stdin_bytes;                 // fed to standard input, then end of input
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::string argv0;                       // empty: the program path
};

// Path of a built program: build/bin/NAME.
std::string program_path(const std::string& name);
// Path below the source tree.
std::string source_path(const std::string& relative);
// Path of the preload library of tests/fault_shim.cpp, built beside the test programs.
std::string fault_shim_path();

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const RunOptions& options = {});

}  // namespace qz::testing
