#pragma once

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string_view>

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

// Writes the pieces one after the other, as write_all writes one, with as few calls as the
// system takes (writev(), up to IOV_MAX pieces a call): a file system takes a write of many
// pieces in blocks as large as all of them, where it takes a write of each in blocks of its
// size.
inline bool write_all_pieces(int fd, const std::string_view* pieces, size_t count) {
  constexpr size_t kMost = IOV_MAX < 1024 ? IOV_MAX : 1024;
  struct iovec parts[kMost];
  size_t next = 0;    // the first piece not yet in `parts`
  size_t offset = 0;  // bytes of that piece written already
  while (next < count) {
    size_t n = 0;
    for (size_t i = next; i < count && n < kMost; ++i) {
      const std::string_view piece = i == next ? pieces[i].substr(offset) : pieces[i];
      if (piece.empty()) continue;
      parts[n].iov_base = const_cast<char*>(piece.data());
      parts[n].iov_len = piece.size();
      ++n;
    }
    if (n == 0) return true;
    ssize_t put = ::writev(fd, parts, static_cast<int>(n));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    // On from where the write ended.
    while (next < count) {
      const size_t left = pieces[next].size() - offset;
      if (static_cast<size_t>(put) < left) {
        offset += static_cast<size_t>(put);
        break;
      }
      put -= static_cast<ssize_t>(left);
      ++next;
      offset = 0;
    }
  }
  return true;
}

}  // namespace qz
