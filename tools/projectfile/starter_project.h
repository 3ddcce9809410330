#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/project_description.h"

// projectfile new DIR: a starter project in a new (or empty) folder, to build at once and to
// change from there. DIR/NAME.json (NAME is the folder's own name) describes four buttons: a
// document (documents/WELCOME.TXT, which tells how the description makes the screens), a
// group of two picture buttons whose screens are picture pages (pictures/SUNRISE.PCX and
// pictures/HILLS.PCX, with their icons in icons/), a group of three icon buttons without a
// screen of their own, and a text button. The pictures are drawn by the tool and written as
// PCX files. It builds with `projectfile build DIR/NAME.json OUTDIR` without a warning.
//
// A DIR that stands and is not an empty folder is refused, and nothing is ever overwritten:
// the files are made in a staging folder inside DIR and moved into place only when all of them
// are there, each where nothing stands (see output_folders.h). A DIR that new made is removed
// again when it fails.
namespace qz::projectfile {

// Returns the exit status: 0 made, 1 a DIR that stands and is not an empty folder, 2 a file or
// folder that cannot be made. A signal that ends projectfile meanwhile removes what was made
// and then ends it by that signal.
int make_starter_project(FileSystem& fs, const std::string& dir, std::ostream& out,
                         std::ostream& err);

// The command line `new DIR` (args[0] is "new"); a wrong one is status 1.
int run_new_command(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                    std::ostream& err);

// The starter's files: the description (named for `name`) and the pictures, icons and
// document, each by its path from the project's folder.
struct StarterFile {
  std::string path;
  std::string bytes;
};
std::vector<StarterFile> starter_files(const std::string& name);

}  // namespace qz::projectfile
