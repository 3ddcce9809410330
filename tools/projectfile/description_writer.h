#pragma once

#include <string>

#include "tools/projectfile/index_listing.h"
#include "tools/projectfile/project_description.h"

// Writes a project as a JSON description in the shape that parse_description reads, every
// field present, text in UTF-8. The index, when given, is added under "index"; pack ignores it.
namespace qz::projectfile {

std::string write_description(const ProjectDescription& project, const IndexListing* index);

}  // namespace qz::projectfile
