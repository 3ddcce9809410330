/*
 * Reads a whole file through the FileSystem passed in and turns its outcome into a DataFileResult.
 */
#include "tools/projectfile/data_file.h"

namespace qz::projectfile {

DataFileResult read_data_file(FileSystem& fs, const std::string& name, size_t limit,
                              std::vector<uint8_t>& bytes) {
  // Cleared first, so `bytes` is empty after every result but kRead.
  bytes.clear();
  std::string read, why;
  switch (fs.read_whole(name, limit, read, why)) {
    case WholeRead::kRead:
      bytes.assign(read.begin(), read.end());
      return DataFileResult::kRead;
    case WholeRead::kNotFound:
      return DataFileResult::kNotFound;
    case WholeRead::kNotARegularFile:
      return DataFileResult::kNotAFile;
    case WholeRead::kTooLarge:
      return DataFileResult::kTooLarge;
    // Both failures give kReadError, and the text in `why` is dropped.
    case WholeRead::kCannotOpen:
    case WholeRead::kReadError:
      break;
  }
  return DataFileResult::kReadError;
}

}  // namespace qz::projectfile
