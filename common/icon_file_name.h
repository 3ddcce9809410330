#pragma once

#include <string>

namespace qz {

// The name of an icon picture as the programs open it: the name with ".PCC" appended when its
// last character is an upper-case ASCII letter and ".pcc" otherwise, unless it already has an
// extension (of '.', '/' and '\', the last one in the name is '.'). An empty name stays empty.
std::string complete_icon_file_name(const std::string& name);

}  // namespace qz
