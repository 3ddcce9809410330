#pragma once

#include <cstdint>
#include <string>

#include "common/file_system.h"

// Reads a whole file that projectfile was named (a description, a project file, an index, the
// page the generator wrote) through the file layer's read_whole(). Only a regular file is read,
// and opening it never blocks: a FIFO, a device or a folder is refused before anything is read,
// as is a file larger than the limit the caller gives; a link that leads nowhere is no regular
// file.
namespace qz::projectfile {

using WholeFile = WholeRead;

// No bound on the size.
inline constexpr uint64_t kAnySize = UINT64_MAX;
// What a description may be at most; a larger one is not a description anyone wrote.
inline constexpr uint64_t kMaxDescriptionBytes = 64u << 20;

WholeFile read_whole_file(FileSystem& fs, const std::string& name, uint64_t limit,
                          std::string& bytes);

// The message of a file that could not be read: "can't open NAME", "NAME is not a regular
// file (or not readable)" (also for one that cannot be read whole), "NAME is larger than 64
// MiB".
std::string whole_file_fault(const std::string& name, WholeFile result, uint64_t limit);

}  // namespace qz::projectfile
