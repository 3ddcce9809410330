#pragma once

#include <ostream>
#include <set>
#include <string>

#include "common/file_system.h"
#include "tools/projectfile/application_build.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/program_runner.h"

// projectfile serve: a live preview of a description (or of a project BASE). It builds the
// page as build does, into a private temporary folder, and serves it on http://HOST:PORT/; it
// watches the folders of the description and of every file it names, and of the templates, and
// rebuilds within a second of a change: the open page follows by itself. A rebuild that fails
// keeps the last good page and shows its messages there and in the terminal. A signal (Ctrl-C,
// SIGTERM) ends it as it ends every program, a rebuild under way stopped and its folder removed.
namespace qz::projectfile {

struct ServeRequest {
  BuildRequest build;  // its outdir is the preview's own
  std::string host = "127.0.0.1";
  int port = 8000;
};

// Returns the exit status when the preview cannot start (2: the address cannot be listened on);
// once it serves, only a signal ends it.
int serve_preview(const ServeRequest& request, FileSystem& fs, FileReplacer& replacer,
                  ProgramRunner& runner, std::ostream& out, std::ostream& err);

// The folders whose changes make a rebuild, as full paths: the description's (or the
// project's), the templates', and those of every picture, icon and document the description
// names as far as it can be read now (the folder a name lies in, found as DOS would).
std::set<std::string> folders_to_watch(const ServeRequest& request, FileSystem& fs);

}  // namespace qz::projectfile
