#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name of a file made beside another one (a temporary file, a copy kept for putting back):
// the other file's name followed by a suffix, in the same folder. A folder holds names up to a
// length (255 bytes on most file systems); when the name with its suffix would be longer while
// the name itself fits, the name is cut to leave room for the suffix, so that the file can
// still be made, in the same folder, with the same suffix at its end.
namespace qz {

// `path` followed by `suffix`; or, when its last component (after the last '/' or '\') with
// the suffix would be longer than `name_max` bytes while the component alone is not, the
// component cut to `name_max` minus the suffix's length, moved back to the start of a UTF-8
// character when the cut would split one, followed by the suffix. `name_max` 0: no limit.
std::string name_beside(const std::string& path, std::string_view suffix, size_t name_max);

// The longest name, in bytes, that the folder of `path` (the part before its last '/', or the
// current folder) can hold; 0 when the folder sets no limit or it cannot be asked.
size_t folder_name_max(const std::string& path);

}  // namespace qz
