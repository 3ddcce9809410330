#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {

WholeFile read_whole_file(FileSystem& fs, const std::string& name, uint64_t limit,
                          std::string& bytes) {
  bytes.clear();
  auto file = fs.open_read_regular(name);
  if (!file) return fs.exists(name) ? WholeFile::kNotARegularFile : WholeFile::kNotFound;
  if (file->size() > limit) return WholeFile::kTooLarge;
  char buf[1 << 16];
  for (size_t got; (got = file->read(buf, sizeof buf)) > 0;) {
    // A file that grows while it is read is held to the limit too.
    if (bytes.size() + got > limit) {
      bytes.clear();
      return WholeFile::kTooLarge;
    }
    bytes.append(buf, got);
  }
  return WholeFile::kRead;
}

std::string whole_file_fault(const std::string& name, WholeFile result, uint64_t limit) {
  switch (result) {
    case WholeFile::kNotARegularFile:
      return name + " is not a regular file (or not readable)";
    case WholeFile::kTooLarge:
      return name + " is larger than " + std::to_string(limit >> 20) + " MiB";
    case WholeFile::kNotFound:
    case WholeFile::kRead:
      break;
  }
  return "can't open " + name;
}

}  // namespace qz::projectfile
