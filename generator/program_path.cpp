/*
 * Turns argv[0] into a program path and cuts a path into directory and name, working on strings
 * alone apart from three system lookups. own_program_path supplies those lookups (PATH, a file
 * check and /proc/self/exe) to find_program_path, which decides their order.
 */
#include "generator/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace qz {

ProgramPathParts split_program_path(const std::string& path) {
  ProgramPathParts parts{path, ""};
  // Either separator counts, whichever comes last, so "/t/D:\TOOLS\GEN.EXE" is cut after "TOOLS\".
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return parts;
  parts.name = path.substr(slash + 1);
  parts.directory = path.substr(0, slash + 1);
  // Searched in the name alone, so a dot in a folder name cuts nothing.
  const size_t dot = parts.name.rfind('.');
  if (dot != std::string::npos) parts.name.resize(dot);
  return parts;
}

std::string find_program_path(const std::string& argv0, const char* search_path,
                              const std::function<bool(const std::string&)>& is_program,
                              const std::function<std::string()>& running_program) {
  if (argv0.find('/') != std::string::npos) return argv0;
  if (!argv0.empty() && search_path) {
    std::string_view rest = search_path;
    for (;;) {
      const size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      const std::string candidate =
          (folder.empty() ? std::string(".") : std::string(folder)) + "/" + argv0;
      if (is_program(candidate)) return candidate;
      // Tested after the candidate, so the last folder is tried too, and before the cut below:
      // npos + 1 wraps to 0, which would remove nothing and loop forever.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return running_program();
}

std::string own_program_path(const char* argv0) {
  const auto is_program = [](const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to an executable passes; S_ISREG keeps out directories, which
    // can also pass X_OK.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  const auto running_program = [] {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
  };
  return find_program_path(argv0 ? argv0 : "", std::getenv("PATH"), is_program, running_program);
}

}  // namespace qz
