#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos_name.h"
#include "file_system.h"

// POSIX files with large user-space buffers, so that records and lines of a few bytes never
// cost a system call each.
namespace qz {
namespace {

constexpr size_t kBufferSize = 1 << 16;

class PosixReadFile : public ReadFile {
 public:
  explicit PosixReadFile(int fd) : fd_(fd) {}
  ~PosixReadFile() override { ::close(fd_); }

  size_t read(void* out, size_t n) override {
    auto* dst = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_) {
        if (n - done >= kBufferSize) {  // large reads go straight to the caller's buffer
          ssize_t got = read_some(dst + done, n - done);
          if (got <= 0) break;
          done += static_cast<size_t>(got);
          offset_ += static_cast<uint64_t>(got);
          buf_start_ = offset_;
          pos_ = end_ = 0;
          continue;
        }
        if (!fill()) break;
      }
      size_t take = std::min(n - done, end_ - pos_);
      std::memcpy(dst + done, buf_.get() + pos_, take);
      pos_ += take;
      done += take;
      offset_ += take;
    }
    return done;
  }

  bool seek(uint64_t pos) override {
    // A position inside the bytes already buffered costs no system call.
    if (pos >= buf_start_ && pos - buf_start_ <= end_) {
      pos_ = static_cast<size_t>(pos - buf_start_);
      offset_ = pos;
      return true;
    }
    if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return false;
    pos_ = end_ = 0;
    offset_ = buf_start_ = pos;
    fill_size_ = kFirstFill;  // reads by number after a jump need only a little
    return true;
  }

  uint64_t tell() const override { return offset_; }

  uint64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }

 private:
  static constexpr size_t kFirstFill = 4096;

  // Refills the buffer from the file position; the fill grows while reading goes on in order.
  bool fill() {
    if (!buf_) buf_.reset(new uint8_t[kBufferSize]);
    buf_start_ = offset_;
    pos_ = end_ = 0;
    ssize_t got = read_some(buf_.get(), fill_size_);
    fill_size_ = std::min(kBufferSize, fill_size_ * 2);
    if (got <= 0) return false;
    end_ = static_cast<size_t>(got);
    return true;
  }

  ssize_t read_some(void* dst, size_t n) {
    for (;;) {
      ssize_t got = ::read(fd_, dst, n);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }

  int fd_;
  std::unique_ptr<uint8_t[]> buf_;
  size_t fill_size_ = kFirstFill;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t buf_start_ = 0;  // file position of buf_[0]
  uint64_t offset_ = 0;     // file position of the next byte delivered
};

class PosixWriteFile : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) { buf_.reserve(kBufferSize); }
  ~PosixWriteFile() override { close(); }

  bool write(const void* data, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    const auto* src = static_cast<const uint8_t*>(data);
    if (buf_.size() + n > kBufferSize && !flush()) return false;
    if (n >= kBufferSize) return write_all(src, n);
    buf_.insert(buf_.end(), src, src + n);
    return true;
  }

  bool close() override {
    if (fd_ < 0) return !failed_;
    flush();
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
  }

 private:
  bool flush() {
    if (buf_.empty()) return !failed_;
    bool ok = write_all(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }

  bool write_all(const uint8_t* p, size_t n) {
    while (n > 0 && !failed_) {
      ssize_t put = ::write(fd_, p, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failed_ = true;
        break;
      }
      p += put;
      n -= static_cast<size_t>(put);
    }
    return !failed_;
  }

  int fd_;
  std::vector<uint8_t> buf_;
  bool failed_ = false;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    auto path = find_dos_file(name);
    if (!path) return nullptr;
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadFile>(fd);
  }

  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return open_write(resolve_dos_name(name), O_WRONLY | O_CREAT | O_TRUNC);
  }

  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return open_write(resolve_dos_name(name), O_WRONLY | O_CREAT | O_APPEND);
  }

  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    if (find_dos_file(name)) return nullptr;
    return open_write(dos_to_posix(name), O_WRONLY | O_CREAT | O_EXCL);
  }

  bool exists(const std::string& name) override { return find_dos_file(name).has_value(); }

  bool remove(const std::string& name) override {
    auto path = find_dos_file(name);
    return path && ::unlink(path->c_str()) == 0;
  }

 private:
  static std::unique_ptr<WriteFile> open_write(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixWriteFile>(fd);
  }
};

}  // namespace

FileSystem& real_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace qz
