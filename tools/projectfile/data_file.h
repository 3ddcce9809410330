#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"

// Reads a file whose name comes from a project's records (a picture or a document). The name
// is looked up as DOS would; only a regular file is read, through the file layer's
// read_whole(): a FIFO, a device or a folder is refused without blocking, and nothing larger
// than `limit` bytes is read.
namespace qz::projectfile {

// kOutside: not read, as the name leads outside the folder that the files may come from.
enum class DataFileResult { kRead, kNotFound, kNotAFile, kTooLarge, kReadError, kOutside };

DataFileResult read_data_file(FileSystem& fs, const std::string& name, size_t limit,
                              std::vector<uint8_t>& bytes);

}  // namespace qz::projectfile
