#pragma once

#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/index_listing.h"
#include "tools/projectfile/project_description.h"

// Reads a project's files for a dump: the hierarchy file, the viewable item file and the
// settings file, which must all exist, and the index file when there is one. Records are read
// as the programs of the system read them: whole records only, a short settings file padded
// with zeros.
namespace qz::projectfile {

struct LoadedProject {
  ProjectDescription description;
  bool has_index = false;
  IndexListing index;
  // What the dump cannot show, e.g. the bytes of a partial last record.
  std::vector<std::string> warnings;
};

// Returns false and sets `error` (e.g. "can't open BASE.qzv") when a file is missing or the
// index file is in neither form.
bool load_project(FileSystem& fs, const std::string& base, LoadedProject& project,
                  std::string& error);

}  // namespace qz::projectfile
