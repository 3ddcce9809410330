#pragma once

#include <string>
#include <vector>

#include "tools/projectfile/project_description.h"

// Writes a description for an author to read and edit, as a person writes one: the settings
// field by field, then one line an item holding only the fields that differ from what a field
// left out takes (an item's own number in the viewable items is left out too), and a comment
// where one is given. pack reads it back into the same records.
namespace qz::projectfile {

struct AuthoredDescription {
  std::string comment;  // the description's own "comment" (UTF-8); "" for none
  ProjectDescription project;
  // Comments of the items (UTF-8), by position; "" (or a list that ends before the item) for
  // none.
  std::vector<std::string> hierarchy_comments;
  std::vector<std::string> viewable_comments;
};

std::string write_authored_description(const AuthoredDescription& description);

}  // namespace qz::projectfile
