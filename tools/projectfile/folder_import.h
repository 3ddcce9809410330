#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"

// projectfile import FOLDER DESCRIPTION.json: a folder tree of pictures and documents becomes
// a description that names only files lying beside it, so that it builds as it is and can be
// moved as a whole.
//   - Folders become groups and files items, each group's entries in name order (a leading
//     number with a blank or '_' orders the entry and is dropped from its name); names come
//     from the file names, hot keys are the first letter of a name not yet taken in its group,
//     and the WBS codes give every entry of a group a character of its own, in that order.
//   - Pictures (.pcx, .pcc, .png, .jpg, .jpeg; what they are is told by their first bytes) go
//     to pictures/ as PCX files: a PCX that fits the screen as it is, others converted, and
//     scaled down to the screen of the settings when larger. Each gets a PCX thumbnail in
//     icons/ (fitted within the icon size, 128x96 unless told), which is its button's picture;
//     a group's button shows the icon of its first picture. Documents (.txt, .md) go to
//     documents/ as text in code page 437 with CR LF line ends.
//   - Hidden files and folders are left out; links are followed, a link back to a folder it
//     lies in is reported and not followed; any other file is left out with a warning naming
//     it. Folders that hold nothing to import are left out too.
//   - The same tree gives the same description and files, byte for byte.
//   - Everything is written in a staging folder beside the description and put in place only
//     when all of it is there (see output_folders.h). An existing DESCRIPTION.json, pictures/,
//     icons/ or documents/ is replaced only with `force`. FOLDER is never written: a
//     description inside it, or a FOLDER inside one of the folders import writes, is refused.
// Steps and progress go to `out`, warnings and errors to `err`.
namespace qz::projectfile {

struct ImportRequest {
  std::string folder;
  std::string description;  // DESCRIPTION.json
  bool force = false;
  uint32_t icon_width = 128;
  uint32_t icon_height = 96;
};

// Files of a tree larger than this many are counted off as they are converted.
inline constexpr size_t kImportProgressEvery = 100;

// Returns the exit status: 0 imported, 1 a command line that cannot be used (a description
// whose name does not end in .json, a FOLDER that is not a folder, a description that would
// lie in FOLDER, files that stand in the way without force), 2 a tree that cannot be
// imported (nothing to import, a group or a depth that WBS codes cannot carry, a file that
// cannot be read or written). A signal that ends projectfile meanwhile removes the staging
// folder and then ends it by that signal.
int import_folder(const ImportRequest& request, FileSystem& fs, std::ostream& out,
                  std::ostream& err);

// The command line `import FOLDER DESCRIPTION.json [--force] [--icon-size WxH]` (args[0] is
// "import"; the options may stand anywhere after it, "--" ends them); a wrong one is status 1.
int run_import_command(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                       std::ostream& err);

// Reads "WxH" (each side from 8 to the screen's, 640 x 480 as the imported settings have it);
// false when it is not such a size.
bool parse_icon_size(const std::string& text, uint32_t& width, uint32_t& height);

}  // namespace qz::projectfile
