#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "common/block_buffer.h"
#include "common/dos_name.h"
#include "common/file_system.h"
#include "common/name_beside.h"
#include "common/process_number_name.h"
#include "common/signal_cleanup.h"
#include "common/write_all.h"

// POSIX files with large user-space buffers, so that records and lines of a few bytes never
// cost a system call each; files are written in whole blocks (block_buffer.h).
namespace qz {
namespace {

constexpr size_t kBufferSize = 1 << 16;

class PosixReadFile : public ReadFile {
 public:
  // The file's length when it was opened (`st`) is kept for the whole time it is read (the
  // files the programs read do not change while they run). A regular file is read by position
  // (pread), so that a jump costs no system call of its own: a record read by number after a
  // jump is one read of a small block.
  PosixReadFile(int fd, const struct stat& st)
      : fd_(fd), size_(static_cast<uint64_t>(st.st_size)), by_position_(S_ISREG(st.st_mode)) {}
  ~PosixReadFile() override { ::close(fd_); }

  size_t read(void* out, size_t n) override {
    auto* dst = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_) {
        if (n - done >= kBufferSize) {  // large reads go straight to the caller's buffer
          ssize_t got = read_some(dst + done, n - done, offset_);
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
    if (pos > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    if (by_position_) {
      // A file read by position keeps the block it read before the current one: readers by
      // number go back and forth between two places (a record and its neighbours, an index
      // entry and the entries after it), and a jump back into that block costs no read. A
      // jump to its last few bytes reads a new block there instead, so that the record read
      // next does not take the rest of the old block and a read of its own.
      if (kept_ && pos >= kept_start_ && pos - kept_start_ + kKeptTail <= kept_end_) {
        std::swap(buf_, kept_);
        std::swap(buf_start_, kept_start_);
        std::swap(end_, kept_end_);
        pos_ = static_cast<size_t>(pos - buf_start_);
        offset_ = pos;
        return true;
      }
      if (end_ > 0) {
        std::swap(buf_, kept_);
        kept_start_ = buf_start_;
        kept_end_ = end_;
      }
    } else if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) {
      return false;
    }
    pos_ = end_ = 0;
    offset_ = buf_start_ = pos;
    fill_size_ = kFirstFill;  // reads by number after a jump need only a little
    return true;
  }

  uint64_t tell() const override { return offset_; }

  uint64_t size() override { return size_; }

 private:
  static constexpr size_t kFirstFill = 4096;
  static constexpr size_t kKeptTail = 512;

  // Refills the buffer from the file position; the fill grows while reading goes on in order.
  bool fill() {
    if (!buf_) buf_.reset(new uint8_t[kBufferSize]);
    buf_start_ = offset_;
    pos_ = end_ = 0;
    ssize_t got = read_some(buf_.get(), fill_size_, offset_);
    fill_size_ = std::min(kBufferSize, fill_size_ * 2);
    if (got <= 0) return false;
    end_ = static_cast<size_t>(got);
    return true;
  }

  // Reads from `at`, the position of the next byte (which a file not read by position keeps
  // itself).
  ssize_t read_some(void* dst, size_t n, uint64_t at) {
    for (;;) {
      ssize_t got =
          by_position_ ? ::pread(fd_, dst, n, static_cast<off_t>(at)) : ::read(fd_, dst, n);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }

  int fd_;
  uint64_t size_;
  bool by_position_;
  std::unique_ptr<uint8_t[]> buf_;
  // The block read before the current one, of a file read by position: its bytes from
  // kept_start_ on, kept_end_ of them (none while kept_ is null).
  std::unique_ptr<uint8_t[]> kept_;
  uint64_t kept_start_ = 0;
  size_t kept_end_ = 0;
  size_t fill_size_ = kFirstFill;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t buf_start_ = 0;  // file position of buf_[0]
  uint64_t offset_ = 0;     // file position of the next byte delivered
};

class PosixWriteFile : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd), buffer_(Sink{this}) {}
  ~PosixWriteFile() override { PosixWriteFile::close(); }

  bool write(const void* data, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    return buffer_.write(static_cast<const uint8_t*>(data), n);
  }
  bool write_last(const void* data, size_t n) override {
    if (failed_ || fd_ < 0) return false;
    return buffer_.write_last(static_cast<const uint8_t*>(data), n);
  }

  // What is buffered first, then the pieces in as few writes as the system takes.
  bool write_pieces(const std::string_view* pieces, size_t count) override {
    if (failed_ || fd_ < 0) return false;
    if (!buffer_.flush()) return false;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += pieces[i].size();
    if (!qz::write_all_pieces(fd_, pieces, count)) failed_ = true;
    if (!failed_) taken_ += n;
    return !failed_;
  }

  bool close() override {
    return close_with([](int) { return true; });
  }
  bool commit() override { return close(); }

 protected:
  // Writes out what is buffered, runs `last_step` on the descriptor while it is still open
  // (false counts as a failed write; after a failed write only when `even_after_failure`)
  // and closes it.
  template <class LastStep>
  bool close_with(LastStep last_step, bool even_after_failure = false) {
    if (fd_ < 0) return !failed_;
    if (!failed_) buffer_.flush();
    if ((!failed_ || even_after_failure) && !last_step(fd_)) failed_ = true;
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
  }

  // The bytes the system took so far, while no write has failed (a failed write may have
  // taken part of its bytes).
  std::optional<uint64_t> bytes_taken() const {
    if (failed_) return std::nullopt;
    return taken_;
  }

 private:
  struct Sink {
    PosixWriteFile* file;
    bool operator()(const uint8_t* p, size_t n) const { return file->write_all(p, n); }
  };

  bool write_all(const uint8_t* p, size_t n) {
    if (!failed_ && !qz::write_all(fd_, p, n)) failed_ = true;
    if (!failed_) taken_ += n;
    return !failed_;
  }

  int fd_;
  BlockBuffer<Sink> buffer_;
  bool failed_ = false;
  uint64_t taken_ = 0;
};

// A regular file written over from its start and cut, when it is closed, to the bytes the
// system took: after a failed write too, so that it holds what an emptied file would hold. A
// signal that ends the program while it is open cuts it there too (`cut`, registered as the
// file was opened).
class PosixRewriteFile : public PosixWriteFile {
 public:
  PosixRewriteFile(int fd, uint64_t old_size, CleanupCut cut)
      : PosixWriteFile(fd), old_size_(old_size), cut_(std::move(cut)) {}
  ~PosixRewriteFile() override { PosixRewriteFile::close(); }

  bool close() override {
    return close_with(
        [this](int fd) {
          // Written from the start in order: the position is the count of bytes taken, which
          // after a failed write only the system knows.
          const auto counted = bytes_taken();
          const off_t taken = counted ? static_cast<off_t>(*counted) : ::lseek(fd, 0, SEEK_CUR);
          const bool cut = taken >= 0 && (static_cast<uint64_t>(taken) >= old_size_ ||
                                          ::ftruncate(fd, taken) == 0);
          // Before the descriptor is closed, so that a signal never cuts a file that reuses
          // its number.
          cut_.release();
          return cut;
        },
        true);
  }
  bool commit() override { return close(); }

 private:
  uint64_t old_size_;
  CleanupCut cut_;
};

// The new content of a file, written under a temporary name beside it and moved onto it by
// commit(); a signal that ends the program first deletes the temporary file.
class PosixReplacingFile : public PosixWriteFile {
 public:
  PosixReplacingFile(int fd, std::string temporary, std::string target, CleanupPath cleanup)
      : PosixWriteFile(fd),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        cleanup_(std::move(cleanup)) {}
  ~PosixReplacingFile() override { discard(); }

  // Closes the temporary file, with the permission bits of the file it is to replace.
  bool close() override {
    return close_with([this](int fd) { return take_permission_bits(fd); });
  }

  bool commit() override {
    if (state_ == kMoved) return true;
    if (state_ == kGone) return false;
    const bool whole = close();
    SignalsHeld held;  // moved and no longer deleted by a signal, in one step
    if (whole && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
      state_ = kMoved;
      cleanup_.release();
      return true;
    }
    ::unlink(temporary_.c_str());
    state_ = kGone;
    cleanup_.release();
    return false;
  }

 private:
  enum State { kWriting, kMoved, kGone };

  void discard() {
    if (state_ != kWriting) return;
    PosixWriteFile::close();
    SignalsHeld held;
    ::unlink(temporary_.c_str());
    state_ = kGone;
    cleanup_.release();
  }

  // The bits of the file that stands at the name now (through a link, those of its target); a
  // new file keeps the bits it was created with.
  bool take_permission_bits(int fd) const {
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) return true;
    return ::fchmod(fd, st.st_mode & 07777) == 0;
  }

  std::string temporary_;
  std::string target_;
  CleanupPath cleanup_;
  State state_ = kWriting;
};

// Whether the file that stands at `path` may be replaced: nothing, or a link, stands there, or
// a file this user could open for writing (tried without blocking and without taking a
// terminal, and closed again at once); never a folder.
bool may_replace(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The name as given when anything stands at it (a path from a folder's listing, which may hold a
// backslash), else the file the DOS lookup finds.
std::optional<std::string> exact_or_dos_file(const std::string& name) {
  struct stat st;
  if (!name.empty() && ::lstat(name.c_str(), &st) == 0) return name;
  return find_dos_file(name);
}

// The permission bits a new file gets.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    // The name as built is tried first: where it exists, it is the file the DOS lookup finds,
    // and the open answers for it.
    const std::string posix = dos_to_posix(name);
    int fd = posix.empty() ? -1 : ::open(posix.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      auto path = find_dos_file(name);
      if (!path || *path == posix) return nullptr;
      fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadFile>(fd, st);
  }

  std::unique_ptr<ReadFile> open_read_regular(const std::string& name) override {
    // One stat both checks the name and, where the exact name exists, stands for the DOS
    // lookup (which would find that name first).
    std::string path = dos_to_posix(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
      auto found = find_dos_file(name);
      if (!found || *found == path || ::stat(found->c_str(), &st) != 0) return nullptr;
      path = std::move(*found);
    }
    if (!S_ISREG(st.st_mode)) return nullptr;
    // Whatever was put at the name in between, opening it neither waits for a writer nor
    // takes a terminal, and only a regular file is read (on which O_NONBLOCK changes nothing).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadFile>(fd, st);
  }

  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return open_write(resolve_dos_name(name), O_WRONLY | O_CREAT | O_TRUNC);
  }

  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    const std::string target = resolve_dos_name(name);
    if (!may_replace(target)) return nullptr;
    const long pid = static_cast<long>(::getpid());
    const size_t name_max = folder_name_max(target);
    for (int i = -1; i < 26; ++i) {
      const char letter = i < 0 ? '\0' : static_cast<char>('a' + i);
      std::string temporary =
          qz::name_beside(target, "~" + process_number_tag(pid, letter), name_max);
      SignalsHeld held;  // created and registered for deletion in one step
      const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return nullptr;
      }
      CleanupPath cleanup(temporary);
      return std::make_unique<PosixReplacingFile>(fd, std::move(temporary), target,
                                                  std::move(cleanup));
    }
    return nullptr;
  }

  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return open_write(resolve_dos_name(name), O_WRONLY | O_CREAT | O_APPEND);
  }

  std::unique_ptr<WriteFile> rewrite(const std::string& name) override {
    // Opening never waits (for the reader of a FIFO) nor takes a terminal. The name as built is
    // opened first: where it exists, it is the file the DOS lookup finds; a name that does not
    // is looked up and created as create() creates it.
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string posix = dos_to_posix(name);
    int fd = posix.empty() ? -1 : ::open(posix.c_str(), kFlags);
    if (fd < 0) fd = ::open(resolve_dos_name(name).c_str(), kFlags | O_CREAT, 0666);
    // Registered to be cut by a signal before anything is written: a signal that comes before
    // finds the old bytes as they were before the open.
    struct stat st;
    // Only a regular file is written so, on which O_NONBLOCK changes nothing.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      return std::make_unique<PosixRewriteFile>(fd, static_cast<uint64_t>(st.st_size),
                                                CleanupCut(fd));
    }
    if (fd >= 0) ::close(fd);
    // Not a file that can be cut, or not one that opens so: emptied as create() empties it.
    return create(name);
  }

  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    if (find_dos_file(name)) return nullptr;
    return open_write(dos_to_posix(name), O_WRONLY | O_CREAT | O_EXCL);
  }

  std::unique_ptr<WriteFile> create_new_exact(const std::string& name) override {
    return open_write(dos_to_posix(name), O_WRONLY | O_CREAT | O_EXCL);
  }

  std::string name_beside(const std::string& name, std::string_view suffix) override {
    return qz::name_beside(name, suffix, folder_name_max(dos_to_posix(name)));
  }

  bool exists(const std::string& name) override { return find_dos_file(name).has_value(); }

  bool remove(const std::string& name) override {
    auto path = find_dos_file(name);
    return path && ::unlink(path->c_str()) == 0;
  }

  WholeRead read_whole(const std::string& name, uint64_t limit, std::string& bytes,
                       std::string& why) override {
    bytes.clear();
    const auto path = exact_or_dos_file(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) return WholeRead::kNotFound;
    if (!S_ISREG(st.st_mode)) return WholeRead::kNotARegularFile;
    // Opened without blocking, as the name may have been given to a FIFO meanwhile.
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return WholeRead::kCannotOpen;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return WholeRead::kNotARegularFile;
    }
    // The whole file is asked for at once, straight into the caller's bytes: the buffered
    // reader would take a file smaller than its buffer in several reads of blocks.
    class DirectRead : public ReadFile {
     public:
      DirectRead(int fd, uint64_t size) : fd_(fd), size_(size) {}
      ~DirectRead() override { ::close(fd_); }
      size_t read(void* buf, size_t n) override {
        for (;;) {
          const ssize_t got = ::read(fd_, buf, n);
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) return 0;
          at_ += static_cast<uint64_t>(got);
          return static_cast<size_t>(got);
        }
      }
      bool seek(uint64_t) override { return false; }
      uint64_t tell() const override { return at_; }
      uint64_t size() override { return size_; }

     private:
      int fd_;
      uint64_t size_;
      uint64_t at_ = 0;
    } file(fd, static_cast<uint64_t>(st.st_size));
    return read_whole_of(file, limit, bytes, why);
  }

  std::unique_ptr<ReadFile> open_read_at(const std::string& path) override {
    // Whatever stands at the path, opening it neither waits for a writer nor takes a terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadFile>(fd, st);
  }

  Standing standing(const std::string& path, bool follow_link) override {
    FileIdentity identity;
    std::string why;
    return identify(path, follow_link, identity, why);
  }

  Standing identify(const std::string& path, bool follow_link, FileIdentity& identity,
                    std::string& why) override {
    struct stat st;
    if ((follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
      why = std::strerror(errno);
      return Standing::kNothing;
    }
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.number = static_cast<uint64_t>(st.st_ino);
    if (S_ISDIR(st.st_mode)) return Standing::kFolder;
    if (S_ISREG(st.st_mode)) return Standing::kFile;
    if (S_ISLNK(st.st_mode)) return Standing::kLink;
    return Standing::kOther;
  }

  std::string full_path(const std::string& path) override {
    namespace stdfs = std::filesystem;
    std::error_code ec;
    stdfs::path p = stdfs::weakly_canonical(stdfs::absolute(path, ec), ec);
    if (ec) p = stdfs::absolute(path, ec).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p.string();
  }

  std::string resolved_path(const std::string& name) override {
    const auto path = exact_or_dos_file(name);
    if (!path) return "";
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(*path, ec);
    return ec ? "" : real.string();
  }

  bool list_folder(const std::string& path, std::vector<std::string>& names,
                   std::string& why) override {
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      why = std::strerror(errno);
      return false;
    }
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return true;
  }

  bool make_folder(const std::string& path, std::string& why) override {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    why = std::strerror(errno);
    return false;
  }

  std::string make_temporary_folder(const std::string& parent, const std::string& prefix) override {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    return ::mkdtemp(pattern.data()) == nullptr ? "" : pattern;
  }

  bool remove_file(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  bool remove_folder(const std::string& path) override { return ::rmdir(path.c_str()) == 0; }

  bool remove_tree(const std::string& path) override {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
  }

  std::unique_ptr<WriteFile> create_new_file(const std::string& path,
                                             const std::string& bits_of) override {
    struct stat st;
    const mode_t mode = ::stat(bits_of.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                            ? (st.st_mode & 07777)
                            : new_file_mode();
    // Created for this user alone, and given its bits once it is ours: the umask does not
    // cut the bits of the file it takes them from.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (::fchmod(fd, mode) != 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return nullptr;
    }
    return std::make_unique<PosixWriteFile>(fd);
  }

  bool copy_file(const std::string& from, const std::string& to) override {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(in);
      return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
      ::close(in);
      return false;
    }
    PosixReadFile source(in, st);
    bool ok = true;
    {
      PosixWriteFile copy(out);
      const std::unique_ptr<uint8_t[]> buf(new uint8_t[kBufferSize]);
      uint64_t copied = 0;
      for (size_t got; ok && (got = source.read(buf.get(), kBufferSize)) > 0;) {
        ok = copy.write(buf.get(), got);
        copied += got;
      }
      // A read that fails ends the copy as the end of the file would: the length tells.
      if (!copy.close() || copied != static_cast<uint64_t>(st.st_size)) ok = false;
    }
    if (!ok) ::unlink(to.c_str());
    return ok;
  }

  Moved move(const std::string& from, const std::string& to, MoveForm form,
             std::string& why) override {
    int done = 0;
    if (form == MoveForm::kReplacing) {
      done = ::rename(from.c_str(), to.c_str());
    } else {
      const unsigned flags = form == MoveForm::kNoReplace ? RENAME_NOREPLACE : RENAME_EXCHANGE;
      done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    }
    if (done == 0) return Moved::kMoved;
    why = std::strerror(errno);
    if (form == MoveForm::kNoReplace && errno == EEXIST) return Moved::kTaken;
    if (form != MoveForm::kReplacing && (errno == EINVAL || errno == ENOSYS)) {
      return Moved::kUnknownForm;
    }
    return Moved::kFailed;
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
