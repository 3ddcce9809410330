#pragma once

#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/project_description.h"

// Checks of a description whose fields all fit their records but that would still give a
// broken application: items that hide others or that no screen reaches, hot keys that clash,
// pictures and documents that are not there. Each finding is one warning naming the item, its
// WBS code and the field, as the faults of the description parser do.
namespace qz::projectfile {

// `folder` is where the generator will look up icon, picture and document names: "" for the
// current folder. `folder_words` names it in the messages ("the current folder").
std::vector<std::string> application_warnings(const ProjectDescription& project, FileSystem& fs,
                                              const std::string& folder,
                                              const std::string& folder_words);

// Text fields whose bytes hold a line end (0x0A, 0x0D) or the DOS end of text (0x1A), from
// whatever character they came (a JSON control character, or the code page 437 pictures of
// those bytes: ◙, ♪, →). The generator writes such a field into a line of the application, so
// the page cannot tell the rest of it from a line of its own. One message per field, naming the
// item and the field, e.g.
// `hierarchy item 2 (WBS "11"): item_name: holds a line end (byte 0x0A), which cuts the line
// the application carries it in`. Deleted items are never written, so they are not checked.
std::vector<std::string> line_end_faults(const ProjectDescription& project);

// One file that the generated application shows: an item's icon picture (its name completed
// as the generator completes it), or a viewable item's picture or document.
struct ShownFile {
  std::string where;  // `hierarchy item 3 (WBS "12")`, `viewable item 2 (shown by WBS "3")`
  const char* field;  // "icon_file" or "pathname"
  std::string name;   // never empty
  bool picture;       // a PCX picture (an icon, or a pathname the generator shows as one)
};

// The files the application shows, each once, in the order of the hierarchy: for an item
// without a viewable item its icon; for one with a viewable item that item's icon and its
// picture or document. Deleted items show nothing.
std::vector<ShownFile> shown_files(const ProjectDescription& project);

// A name as the programs look it up from `folder`: absolute names (a leading '/' or '\') stand
// as they are, others are taken from the folder.
std::string name_from_folder(const std::string& folder, const std::string& name);

}  // namespace qz::projectfile
