/*
 * Reads a whole file through the given FileSystem and words the message for a read that failed, so
 * callers can report the same result in the same way.
 */
#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {

WholeFile read_whole_file(FileSystem& fs, const std::string& name, uint64_t limit,
                          std::string& bytes) {
  std::string why;
  const WholeFile result = fs.read_whole(name, limit, bytes, why);
  // A link that leads nowhere is something at the name, though no file.
  if (result == WholeFile::kNotFound && fs.exists(name)) return WholeFile::kNotARegularFile;
  return result;
}

std::string whole_file_fault(const std::string& name, WholeFile result, uint64_t limit) {
  switch (result) {
    case WholeFile::kNotARegularFile:
    case WholeFile::kCannotOpen:
    case WholeFile::kReadError:
      return name + " is not a regular file (or not readable)";
    case WholeFile::kTooLarge:
      // The shift divides by 1048576 and rounds down: a limit of 16777216 bytes is reported as 16
      // MiB.
      return name + " is larger than " + std::to_string(limit >> 20) + " MiB";
    case WholeFile::kNotFound:
    case WholeFile::kRead:
      break;
  }
  return "can't open " + name;
}

}  // namespace qz::projectfile
