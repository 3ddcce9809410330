#pragma once

#include <optional>
#include <string>

// DOS file names on a case-sensitive file system. A name a program builds may use backslashes
// as separators and any letter case, as DOS allowed; it is found on disk by the exact name
// first, and otherwise by matching each path component regardless of ASCII letter case.
namespace qz {

// The name with every backslash turned into a slash: the name a new file is created under.
std::string dos_to_posix(const std::string& name);

// The path of an existing file (or link) that the DOS name denotes, or nothing. When several
// paths match regardless of case, the one that sorts first, byte by byte, is taken.
std::optional<std::string> find_dos_file(const std::string& name);

// The path to open: the existing file the name denotes, else the name as a new file.
std::string resolve_dos_name(const std::string& name);

}  // namespace qz
