#include "tools/projectfile/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/dos_name.h"

namespace qz::projectfile {

DataFileResult read_data_file(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const auto path = find_dos_file(name);
  if (!path) return DataFileResult::kNotFound;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) return DataFileResult::kNotFound;
  if (!S_ISREG(st.st_mode)) return DataFileResult::kNotAFile;
  // Opened without blocking, as the name may have been replaced by a FIFO meanwhile.
  const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DataFileResult::kReadError;
  DataFileResult result = DataFileResult::kRead;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = DataFileResult::kNotAFile;
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    result = DataFileResult::kTooLarge;
  } else {
    // One byte more than the file's size is asked for, so a file that grew is seen too.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = DataFileResult::kReadError;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (result == DataFileResult::kRead && got > limit) result = DataFileResult::kTooLarge;
    if (result == DataFileResult::kRead && got > static_cast<size_t>(st.st_size)) {
      result = DataFileResult::kReadError;  // it grows while it is read
    }
    bytes.resize(result == DataFileResult::kRead ? got : 0);
  }
  ::close(fd);
  return result;
}

}  // namespace qz::projectfile
