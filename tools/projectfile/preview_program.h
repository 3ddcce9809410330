#pragma once

#include <ostream>
#include <string>
#include <vector>

// projectfile serve runs the live preview in a program of its own (projectfile-serve, in qz's
// folder under libexec/), which carries the HTTP server, so that projectfile's other commands
// do not load the server's libraries at every start. projectfile reads and checks serve's
// command line, then the preview program takes its place (exec): its messages, its exit status
// and its ending by a signal are those of projectfile serve.
//
// The preview program's command line: projectfile-serve FOLDER serve ARGS..., where FOLDER is
// projectfile's own folder (where the indexer, the generator and the templates are found).
namespace qz::projectfile {

// Where the preview program lies, from projectfile's folder.
std::string preview_program_path(const std::string& program_folder);

// Replaces this program by the preview program, given `args` (projectfile's arguments, from
// "serve" on). Returns only when it cannot be run: the exit status, with the message said.
int hand_on_to_preview_program(const std::vector<std::string>& args,
                               const std::string& program_folder, std::ostream& out,
                               std::ostream& err);

}  // namespace qz::projectfile
