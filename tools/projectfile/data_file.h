#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a file whose name comes from a project's records (a picture or a document). The name
// is looked up as DOS would; only a regular file is read: a FIFO, a device or a folder is
// refused without blocking, and nothing larger than `limit` bytes is read.
namespace qz::projectfile {

// kOutside: not read, as the name leads outside the folder that the files may come from.
enum class DataFileResult { kRead, kNotFound, kNotAFile, kTooLarge, kReadError, kOutside };

DataFileResult read_data_file(const std::string& name, size_t limit, std::vector<uint8_t>& bytes);

}  // namespace qz::projectfile
