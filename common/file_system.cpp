#include "common/file_system.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qz {

WholeRead read_whole_of(ReadFile& file, uint64_t limit, std::string& bytes, std::string& why) {
  bytes.clear();
  const uint64_t size = file.size();
  if (size > limit || size >= SIZE_MAX) return WholeRead::kTooLarge;
  // One byte more than the file's length is asked for, so that a file that grew is seen too.
  bytes.resize(static_cast<size_t>(size) + 1);
  // A read that fails delivers nothing more, as the end of the file does; the system's reason,
  // where one of its reads failed, is left in errno.
  errno = 0;
  const size_t got = read_up_to(file, bytes.data(), bytes.size());
  WholeRead result = WholeRead::kRead;
  if (got > limit) {
    result = WholeRead::kTooLarge;
  } else if (got != size) {
    result = WholeRead::kReadError;
    why = errno != 0 ? std::strerror(errno) : "it changed while it was read";
  }
  bytes.resize(result == WholeRead::kRead ? got : 0);
  return result;
}

WholeRead FileSystem::read_whole(const std::string& name, uint64_t limit, std::string& bytes,
                                 std::string& why) {
  bytes.clear();
  auto file = open_read_regular(name);
  if (!file) return WholeRead::kNotFound;
  return read_whole_of(*file, limit, bytes, why);
}

}  // namespace qz
