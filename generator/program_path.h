#pragma once

#include <functional>
#include <string>

// Where the program was started from: the template fragments lie in its directory.
namespace qz {

struct ProgramPathParts {
  std::string directory;  // up to and including the last '/' or '\'
  std::string name;       // after it, without its last '.' and what follows
};

// Cuts the program's own path: without any separator the directory is the whole path and the
// name is empty, and only a name that follows a separator loses its extension. So
// "D:\TOOLS\GEN.EXE" gives "D:\TOOLS\" and "GEN".
ProgramPathParts split_program_path(const std::string& path);

// The program's own path: argv[0] when it holds a '/'; otherwise the first file of that name
// in the folders of `search_path` (as a shell finds a command; an empty folder is the current
// one) that `is_program` accepts; otherwise what `running_program` tells. Links are kept as
// they are, so a link to the program in a folder of fragments makes that folder the program's.
std::string find_program_path(const std::string& argv0, const char* search_path,
                              const std::function<bool(const std::string&)>& is_program,
                              const std::function<std::string()>& running_program);

// find_program_path on this machine: PATH, executable files, /proc/self/exe.
std::string own_program_path(const char* argv0);

}  // namespace qz
