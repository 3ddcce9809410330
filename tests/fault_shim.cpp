// A preload library (LD_PRELOAD) for the end-to-end tests of write failures and interrupts: it
// watches the files whose name (the last path component) matches a pattern and makes the Nth
// write(2) or writev(2) or close(2) to them fail, or raises a signal at the Nth write, so that a
// real program meets a full disk or an interrupt at a chosen point, deterministically.
//
// Settings, from the environment:
//   QZ_FAULT_PATH    fnmatch pattern of the file names watched ("P.qze", "qz??????")
//   QZ_FAULT_WRITE   N: the Nth write to a watched file (counting from 1 over all of them)
//                    fails, and so does every later one, as on a full disk
//   QZ_FAULT_ERRNO   the error of a failed write: ENOSPC (the default) or EIO
//   QZ_FAULT_CLOSE   N: the Nth close of a watched file closes it but reports EIO; with
//                    QZ_FAULT_SIGNAL, the signal is raised once that close is made instead
//   QZ_FAULT_SIGNAL  a signal number: raised at the Nth write instead of failing it (the
//                    write goes ahead when the program survives the signal)
//   QZ_FAULT_RENAME  N: QZ_FAULT_SIGNAL is raised at the Nth rename(2) whose source or target
//                    is watched, before the rename is made (it is made when the program
//                    survives the signal, or holds it back)
//   QZ_FAULT_RENAMEAT2_EINVAL  when set, renameat2(2) fails with EINVAL, as on a file system
//                    that knows neither RENAME_EXCHANGE nor RENAME_NOREPLACE; otherwise
//                    renameat2 counts and raises as rename does
//   QZ_FAULT_COUNT   a file that receives "WRITES CLOSES\n", the counts of the run, when the
//                    program ends normally
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFd = 4096;

struct Settings {
  const char* pattern = nullptr;
  long fail_write = 0;
  long fail_close = 0;
  int error = ENOSPC;
  int signal = 0;
  const char* count_file = nullptr;
};

long number(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::strtol(v, nullptr, 10) : 0;
}

const Settings& settings() {
  static const Settings s = [] {
    Settings r;
    r.pattern = std::getenv("QZ_FAULT_PATH");
    r.fail_write = number("QZ_FAULT_WRITE");
    r.fail_close = number("QZ_FAULT_CLOSE");
    const char* e = std::getenv("QZ_FAULT_ERRNO");
    if (e && std::strcmp(e, "EIO") == 0) r.error = EIO;
    r.signal = static_cast<int>(number("QZ_FAULT_SIGNAL"));
    r.count_file = std::getenv("QZ_FAULT_COUNT");
    return r;
  }();
  return s;
}

bool g_watched[kMaxFd];
long g_writes = 0;
long g_renames = 0;
long g_closes = 0;
bool g_full = false;

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CreatFn = int (*)(const char*, mode_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const struct iovec*, int);
using CloseFn = int (*)(int);
using RenameFn = int (*)(const char*, const char*);
using RenameAt2Fn = int (*)(int, const char*, int, const char*, unsigned int);

bool watched_name(const char* path) {
  const char* pattern = settings().pattern;
  if (!pattern || !path) return false;
  const char* slash = std::strrchr(path, '/');
  return fnmatch(pattern, slash ? slash + 1 : path, 0) == 0;
}

int track(int fd, const char* path) {
  if (fd >= 0 && fd < kMaxFd) g_watched[fd] = watched_name(path);
  return fd;
}

bool is_watched(int fd) { return fd >= 0 && fd < kMaxFd && g_watched[fd]; }

mode_t mode_of(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// Writes the counts when the program ends through exit().
struct CountReport {
  ~CountReport() {
    const char* file = settings().count_file;
    if (!file) return;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%ld %ld\n", g_writes, g_closes);
    static const auto real_open = next<OpenFn>("open");
    static const auto real_write = next<WriteFn>("write");
    static const auto real_close = next<CloseFn>("close");
    const int fd = real_open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (real_write(fd, text, static_cast<size_t>(n)) < 0) {
      // nothing more can be done
    }
    real_close(fd);
  }
} g_count_report;

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  static const auto real = next<OpenFn>("open");
  return track(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  static const auto real = next<OpenFn>("open64");
  return track(real(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  static const auto real = next<OpenAtFn>("openat");
  return track(real(dir, path, flags, mode), path);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  static const auto real = next<OpenAtFn>("openat64");
  return track(real(dir, path, flags, mode), path);
}

int creat(const char* path, mode_t mode) {
  static const auto real = next<CreatFn>("creat");
  return track(real(path, mode), path);
}

int creat64(const char* path, mode_t mode) {
  static const auto real = next<CreatFn>("creat64");
  return track(real(path, mode), path);
}

// Counts a write to a watched file; true when it is to fail (errno set).
bool write_fails(int fd) {
  if (!is_watched(fd)) return false;
  const Settings& s = settings();
  ++g_writes;
  if (s.fail_write > 0 && g_writes == s.fail_write && s.signal > 0) {
    raise(s.signal);
  } else if (g_full || (s.fail_write > 0 && g_writes >= s.fail_write)) {
    g_full = true;
    errno = s.error;
    return true;
  }
  return false;
}

ssize_t write(int fd, const void* buf, size_t n) {
  static const auto real = next<WriteFn>("write");
  if (write_fails(fd)) return -1;
  return real(fd, buf, n);
}

// A write of several pieces counts as one write.
ssize_t writev(int fd, const struct iovec* parts, int n) {
  static const auto real = next<WritevFn>("writev");
  if (write_fails(fd)) return -1;
  return real(fd, parts, n);
}

int rename(const char* from, const char* to) {
  static const auto real = next<RenameFn>("rename");
  if (watched_name(from) || watched_name(to)) {
    ++g_renames;
    const Settings& s = settings();
    if (s.signal > 0 && number("QZ_FAULT_RENAME") == g_renames) raise(s.signal);
  }
  return real(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static const auto real = next<RenameAt2Fn>("renameat2");
  if (std::getenv("QZ_FAULT_RENAMEAT2_EINVAL") != nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (watched_name(from) || watched_name(to)) {
    ++g_renames;
    const Settings& s = settings();
    if (s.signal > 0 && number("QZ_FAULT_RENAME") == g_renames) raise(s.signal);
  }
  return real(from_dir, from, to_dir, to, flags);
}

int close(int fd) {
  static const auto real = next<CloseFn>("close");
  if (!is_watched(fd)) return real(fd);
  g_watched[fd] = false;
  ++g_closes;
  const int result = real(fd);
  if (settings().fail_close > 0 && g_closes == settings().fail_close) {
    if (settings().signal > 0) {
      raise(settings().signal);
      return result;
    }
    errno = EIO;
    return -1;
  }
  return result;
}

}  // extern "C"
