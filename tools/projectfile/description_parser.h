#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/projectfile/page_options.h"
#include "tools/projectfile/project_description.h"

// Reads a JSON project description and checks every field against its record field: text
// fields must fit their width (at most width bytes after mapping to code page 437; a text that
// fills its field has no NUL, as the programs read it; a WBS code the index builders index has
// their own limits),
// integers their type, `viewable_number` must not point past the viewable items, and the
// screen must be at least 8 pixels wide and high. An optional top-level "page" object holds
// the page options (page_options.h).
namespace qz::projectfile {

// A place in the description's text: line and column from 1 (the column counts bytes), or
// line 0 where a fault has no place of its own.
struct TextPlace {
  size_t line = 0;
  size_t column = 0;
};

struct ParsedDescription {
  ProjectDescription description;
  // One message per fault, each naming the item and the field, e.g.
  // `hierarchy item 3 (WBS "12"): item_name: 42 characters, at most 41 fit`.
  // The description is usable only when this is empty.
  std::vector<std::string> errors;
  // Where each of the errors stands: the field's key, or the item, in the text.
  std::vector<TextPlace> error_places;
  // Values that fit their fields but that the generator takes for a damaged record: an
  // `item_number` that is not the item's position, `flags` with bit 0x40 set.
  std::vector<std::string> warnings;
  // The top-level "page" object: how the HTML page presents the application (not part of
  // the project files).
  PageOptions page;
};

ParsedDescription parse_description(std::string_view json_text);

// An error as `FILE:LINE:COLUMN: message`, or `FILE: message` when it has no place.
std::string located_error(const std::string& file, const ParsedDescription& parsed, size_t i);

}  // namespace qz::projectfile
