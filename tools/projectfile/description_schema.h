#pragma once

#include <string>

// The JSON Schema (draft 2020-12) of project descriptions, for editors: every field with its
// type, its range or width and what it means. It says what pack checks field by field (types,
// integer ranges, text widths in code page 437 characters, the characters of the code page);
// what depends on the whole description (a viewable_number past the viewable items, a key given
// twice) only pack can tell.
namespace qz::projectfile {

// The schema as JSON text, indented by two, ending with a line feed.
std::string description_schema();

}  // namespace qz::projectfile
