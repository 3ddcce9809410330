#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qz {

// Writes all `n` bytes to the file descriptor, going on after interrupted or partial writes.
// Returns false when a write fails or writes nothing; the bytes before it are written. Calls
// only write(), so a signal handler may use it.
inline bool write_all(int fd, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace qz
