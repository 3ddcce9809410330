/*
 * Keeps encoded pictures in a folder, one checked file for each key, and bounds what the folder
 * holds. A caller makes the key with picture_key, asks find, and on kNo or kDamaged encodes the
 * picture itself and hands it to store; trim belongs after the stores, and take_warnings after
 * trim, which may add a warning. Entries appear by rename, so find needs no lock against store, in
 * this process or another. The threads share only atomic flags, a counter for temporary names and
 * the warnings list, which has its own mutex.
 */
#include "tools/projectfile/picture_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <png.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/little_endian.h"
#include "common/write_all.h"
#include "tools/projectfile/pcx_picture.h"

namespace qz::projectfile {
namespace {

// What makes an entry's PNG file: a change to the decoder or the encoder of the pictures
// changes this tag, and so every key.
constexpr std::string_view kEncoderTag = "qz projectfile picture, PCX to PNG 1";

// Eight characters, filling bytes 0 to 7 of the header right up to kKeyAt.
constexpr std::string_view kEntryMark = "QZPICT01";
constexpr std::string_view kEntryExtension = ".qzc";
// mark, key, width, height, PNG size, PNG SHA-256
constexpr size_t kKeyAt = 8, kWidthAt = 40, kHeightAt = 44, kSizeAt = 48, kDigestAt = 56;
// The digest starts at 56 and takes 32 bytes: 56 + 32 = 88.
constexpr size_t kHeaderSize = 88;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature, then the IHDR chunk's length and type, width and height.
constexpr size_t kPngWidthAt = 16, kPngHeightAt = 20, kPngLeast = 33;
// The most an entry's PNG file may take: the PNG file of the largest picture is at most a
// little larger than its pixels, whatever zlib makes of them.
constexpr uint64_t kMaxPngBytes = kMaxPicturePixels * 3 * 2 + (1u << 20);
// A temporary older than this is one a build left when it was ended.
constexpr time_t kStaleTemporarySeconds = 3600;

// SHA-256 over the pieces, one after the other.
PictureKey digest(std::initializer_list<std::pair<const void*, size_t>> pieces) {
  // Nothing is put between the pieces, so the digest is that of their bytes joined; a caller that
  // needs a border between two pieces has to include one.
  struct sha256_ctx context;
  sha256_init(&context);
  for (const auto& [bytes, size] : pieces) {
    sha256_update(&context, size, static_cast<const uint8_t*>(bytes));
  }
  PictureKey out{};
  sha256_digest(&context, out.size(), out.data());
  return out;
}

// PNG's integers are big-endian.
uint32_t get_u32_be(const uint8_t* at) {
  // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. The bytes 00 00 02 80 give 640.
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[3]);
}

std::string error_text(int error) { return std::strerror(error); }

// Makes the folder and its missing parents (0700, as a cache of one user's files).
bool make_folders(const std::string& path, int& error) {
  struct stat st;
  // The recursion ends at the first ancestor that exists. For /a/b/qz with only /a there, the
  // calls go down to /a, then make /a/b and /a/b/qz on the way back.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = ENOTDIR;
    return false;
  }
  const size_t slash = path.find_last_of('/');
  // A slash at position 0 is the root, which needs no making; a name without a slash has no parent
  // to make.
  if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash), error)) {
    return false;
  }
  // EEXIST means another thread or build made it since the stat above. That is as good as making
  // it, provided it is a folder, so it is looked at once more.
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = ENOTDIR;
    return false;
  }
  error = errno;
  return false;
}

// Reads an entry of `size` bytes, open at `fd`: its header into `header`, its PNG file into
// `png`, with one call unless the system hands over less at once. False on a read error or when
// the file is not that long.
bool read_entry(int fd, size_t size, uint8_t* header, std::vector<uint8_t>& png, int& error) {
  // The caller has checked that size is at least kHeaderSize plus kPngLeast; a smaller one would
  // wrap around here.
  png.resize(size - kHeaderSize);
  struct iovec parts[2] = {{header, kHeaderSize}, {png.data(), png.size()}};
  int part = 0;
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::readv(fd, parts + part, 2 - part);
    // A signal came before any byte was read: the same call is made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    // The file ended before size bytes, as when it was cut after the caller took its size. The
    // zero error tells the caller this from a failed read.
    if (n == 0) break;
    got += static_cast<size_t>(n);
    // Steps over the parts that are full and moves the start of the one that is not. If the first
    // call gives 100 bytes, the 88 of the header are done, part becomes 1, and the PNG part starts
    // 12 bytes further on.
    size_t rest = static_cast<size_t>(n);
    while (part < 2 && rest >= parts[part].iov_len) rest -= parts[part++].iov_len;
    if (part < 2) {
      parts[part].iov_base = static_cast<uint8_t*>(parts[part].iov_base) + rest;
      parts[part].iov_len -= rest;
    }
  }
  error = 0;
  return got == size;
}

bool is_entry_name(const char* name) {
  const size_t length = std::strlen(name);
  // 64 hex digits and the four characters of the extension: 68. Checking the length first keeps
  // the loop and name + 64 inside the string.
  if (length != 64 + kEntryExtension.size()) return false;
  for (size_t i = 0; i < 64; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return std::string_view(name + 64) == kEntryExtension;
}

bool is_temporary_name(const char* name) {
  const char* tilde = std::strchr(name, '~');
  // The tilde must stand right after a full entry name, at position 68; what follows it is not
  // looked at.
  return tilde != nullptr && static_cast<size_t>(tilde - name) == 64 + kEntryExtension.size() &&
         is_entry_name(std::string(name, tilde).c_str());
}

// The folder the user's caches are kept in, or "" when none can be told.
std::string cache_home() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative path is passed over, as it would name another folder for each working directory; an
  // empty value falls through the same way.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  // With no usable HOME, the user database is asked for the home folder.
  const struct passwd* user = ::getpwuid(::getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
    return std::string(user->pw_dir) + "/.cache";
  }
  return "";
}

}  // namespace

PictureKey picture_key(const uint8_t* bytes, size_t size) {
  // The library versions are asked for at run time, so a new libpng or zlib changes the keys even
  // when this program is not built again. Old entries are then simply not found, and go in trim as
  // the least recently used.
  const std::string libraries =
      std::string(" libpng ") + png_get_libpng_ver(nullptr) + " zlib " + zlibVersion() + "\n";
  return digest({{kEncoderTag.data(), kEncoderTag.size()},
                 {libraries.data(), libraries.size()},
                 {bytes, size}});
}

PictureCache::PictureCache(std::string folder, uint64_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

std::unique_ptr<PictureCache> PictureCache::from_environment() {
  uint64_t limit = kDefaultPictureCacheBytes;
  std::vector<std::string> warnings;
  if (const char* mib = std::getenv("QZ_CACHE_MIB"); mib != nullptr) {
    char* end = nullptr;
    // strtoull reports a number too large only through errno, so an earlier error must not be left
    // in it.
    errno = 0;
    const unsigned long long n = std::strtoull(mib, &end, 10);
    // strtoull itself takes leading spaces and a sign, and turns -1 into a huge number, so the
    // first character must be a digit. The limit of 2^40 MiB keeps the shift below within 64 bits:
    // 2^40 << 20 is 2^60.
    if (mib[0] >= '0' && mib[0] <= '9' && *end == '\0' && errno == 0 && n <= (1ull << 40)) {
      limit = n << 20;
    } else {
      warnings.push_back("picture cache: QZ_CACHE_MIB=" + std::string(mib) +
                         " is not a whole number of MiB; the cache keeps 256 MiB");
    }
  }
  const std::string home = cache_home();
  if (home.empty()) {
    warnings.push_back(
        "picture cache: there is no folder to keep it in (neither XDG_CACHE_HOME nor HOME is "
        "set); every picture is encoded anew");
  }
  // Without a home the folder stays empty, which turns find, store and trim into calls that do
  // nothing.
  auto cache = std::make_unique<PictureCache>(home.empty() ? "" : home + "/qz", limit);
  cache->warnings_ = std::move(warnings);
  return cache;
}

std::string PictureCache::entry_name(const PictureKey& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (const uint8_t b : key) {
    // High half first, so the byte 0x0A gives "0a".
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name + std::string(kEntryExtension);
}

void PictureCache::warn_once(std::atomic<bool>& said, const std::string& message) {
  // The exchange lets exactly one thread through. The flag stays set after take_warnings, so the
  // same kind is not said again in the life of this cache.
  if (said.exchange(true)) return;
  const std::lock_guard<std::mutex> lock(warnings_mutex_);
  warnings_.push_back(message);
}

std::vector<std::string> PictureCache::take_warnings() {
  std::vector<std::string> taken;
  const std::lock_guard<std::mutex> lock(warnings_mutex_);
  // The swap leaves the list empty, so each warning is handed out once.
  taken.swap(warnings_);
  return taken;
}

PictureCache::Found PictureCache::find(const PictureKey& key, EncodedPicture& picture,
                                       std::string& note) {
  if (folder_.empty()) return Found::kNo;
  const std::string name = entry_name(key);
  const std::string path = folder_ + "/" + name;
  // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps the open from waiting when the
  // name is a pipe; fstat then turns away whatever is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  // ENOTDIR means that a part of the folder's path is a plain file, so there can be no entry; it
  // is not damage.
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return Found::kNo;
  std::string why;
  if (fd < 0) {
    why = errno == ELOOP ? "a link" : "it cannot be read: " + error_text(errno);
  } else {
    struct stat st;
    uint8_t h[kHeaderSize];
    std::vector<uint8_t> png_file;
    int error = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      why = "not a file";
    } else if (static_cast<uint64_t>(st.st_size) < kHeaderSize + kPngLeast ||
               static_cast<uint64_t>(st.st_size) > kHeaderSize + kMaxPngBytes) {
      why = "a file of " + std::to_string(st.st_size) + " bytes, not an entry's size";
    } else if (!read_entry(fd, static_cast<size_t>(st.st_size), h, png_file, error)) {
      why = error != 0 ? "it cannot be read: " + error_text(error) : "it ends short";
    } else {
      // The 64-bit size is stored as two 32-bit halves, the low one first, as store writes it.
      const uint64_t png_size = get_u32(h, kSizeAt) | uint64_t{get_u32(h, kSizeAt + 4)} << 32;
      const uint32_t width = get_u32(h, kWidthAt), height = get_u32(h, kHeightAt);
      const uint8_t* png = png_file.data();
      // The checks run from cheap to dear: header fields first, the hash over the whole PNG file
      // last. The first one that fails gives the reason in the note.
      if (!std::equal(kEntryMark.begin(), kEntryMark.end(), h)) {
        why = "not an entry of the picture cache";
      } else if (!std::equal(key.begin(), key.end(), h + kKeyAt)) {
        why = "the entry of other bytes";
      } else if (png_size != png_file.size()) {
        why = "it holds " + std::to_string(png_file.size()) + " bytes of its PNG file, not the " +
              std::to_string(png_size) + " it says";
      } else if (width == 0 || height == 0 || uint64_t{width} * height > kMaxPicturePixels ||
                 !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png) ||
                 get_u32_be(png + kPngWidthAt) != width ||
                 get_u32_be(png + kPngHeightAt) != height) {
        why = "its PNG file is not one of the size it says";
      } else {
        // The header itself is not covered by this sum; its fields were compared with the key, the
        // file's length and the PNG's own header above.
        const PictureKey sum = digest({{png, static_cast<size_t>(png_size)}});
        if (!std::equal(sum.begin(), sum.end(), h + kDigestAt)) {
          why = "its PNG file does not match its checksum";
        } else {
          // The caller's picture is written only here, after the last check, so any other result
          // leaves it untouched.
          picture.width = width;
          picture.height = height;
          picture.png = std::move(png_file);
          // Used now: the least recently used entries are the first to go.
          ::futimens(fd, nullptr);
          ::close(fd);
          return Found::kYes;
        }
      }
    }
    ::close(fd);
  }
  // A new entry takes its place; when it cannot be made, this one is not met again.
  ::unlink(path.c_str());
  note = "picture cache " + folder_ + ": " + name + " is damaged (" + why +
         "); its picture is encoded anew";
  return Found::kDamaged;
}

bool PictureCache::make_folder() {
  // Only saves the stat calls after the first success. Two threads may both get past it, which
  // make_folders allows for.
  if (folder_made_.load()) return true;
  int error = 0;
  if (!make_folders(folder_, error)) {
    warn_once(write_fault_said_, "picture cache " + folder_ + ": can't create it (" +
                                     error_text(error) +
                                     "); the pictures are not kept for the next build");
    return false;
  }
  folder_made_.store(true);
  return true;
}

void PictureCache::store(const PictureKey& key, const EncodedPicture& picture) {
  // The flag of the write warning also switches storing off: after one fault, later pictures are
  // not tried, while find goes on serving what is there.
  if (folder_.empty() || write_fault_said_.load()) return;
  const uint64_t size = kHeaderSize + picture.png.size();
  // An entry larger than the bound would only push every other one out, then go itself.
  if (size > limit_ || picture.png.size() > kMaxPngBytes || !make_folder()) return;

  // Offsets in bytes: mark 0 to 7, key 8 to 39, width 40, height 44, PNG size 48 to 55, digest 56
  // to 87. find reads the same places.
  uint8_t header[kHeaderSize] = {};
  std::copy(kEntryMark.begin(), kEntryMark.end(), header);
  std::copy(key.begin(), key.end(), header + kKeyAt);
  put_u32(header, kWidthAt, picture.width);
  put_u32(header, kHeightAt, picture.height);
  put_u32(header, kSizeAt, static_cast<uint32_t>(picture.png.size()));
  put_u32(header, kSizeAt + 4, static_cast<uint32_t>(uint64_t{picture.png.size()} >> 32));
  const PictureKey sum = digest({{picture.png.data(), picture.png.size()}});
  std::copy(sum.begin(), sum.end(), header + kDigestAt);

  const std::string path = folder_ + "/" + entry_name(key);
  std::string temporary;
  int fd = -1;
  // The process number and the counter keep names apart between processes and between threads. A
  // name may still be taken, by a leftover of an ended process with this number or by a second
  // cache in this process; O_EXCL then refuses it and the next number is tried. Any other error
  // ends the loop at once.
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    temporary = path + "~" + std::to_string(::getpid()) + "-" +
                std::to_string(next_temporary_.fetch_add(1));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    warn_once(write_fault_said_, "picture cache " + folder_ + ": can't create a file in it (" +
                                     error_text(errno) +
                                     "); the pictures are not kept for the next build");
    return;
  }
  const bool written =
      write_all(fd, header, sizeof header) && write_all(fd, picture.png.data(), picture.png.size());
  // Taken before close, which may set errno itself.
  const int write_error = errno;
  // The file is closed even after a failed write, and a failed close counts as a failed write,
  // since some file systems report a full disk only then.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    warn_once(write_fault_said_, "picture cache " + folder_ + ": can't write in it (" +
                                     error_text(written ? EIO : write_error) +
                                     "); the pictures are not kept for the next build");
    return;
  }
  // Both names are in one folder, so the rename replaces an older entry in one step; a reader that
  // has the older file open keeps reading that one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Kept because the unlink that follows may change errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    warn_once(write_fault_said_, "picture cache " + folder_ + ": can't write in it (" +
                                     error_text(error) +
                                     "); the pictures are not kept for the next build");
    return;
  }
  // Set only once the entry is in place; it is what makes trim look through the folder.
  stored_.store(true);
}

void PictureCache::trim() {
  // Taking the flag back means a second trim does nothing until something is stored again.
  if (folder_.empty() || !stored_.exchange(false)) return;
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) {
    warn_once(trim_fault_said_, "picture cache " + folder_ + ": can't look through it (" +
                                    error_text(errno) + "); it may hold more than its bound");
    return;
  }
  struct Entry {
    struct timespec used;
    uint64_t size;
    std::string name;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  const time_t now = ::time(nullptr);
  // Names are resolved against the open folder; the descriptor belongs to dir and is closed with
  // it.
  const int dir_fd = ::dirfd(dir);
  while (const struct dirent* e = ::readdir(dir)) {
    const bool entry = is_entry_name(e->d_name);
    if (!entry && !is_temporary_name(e->d_name)) continue;  // not the cache's: left alone
    struct stat st;
    // The file may be gone since readdir named it, removed by another build; it is then skipped. A
    // link is measured itself, not what it points to.
    if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!entry) {
      // A younger temporary may be one that another build is writing right now. Temporaries do not
      // count towards the total.
      if (now - st.st_mtim.tv_sec > kStaleTemporarySeconds) ::unlinkat(dir_fd, e->d_name, 0);
      continue;
    }
    // The modification time stands for the last use, because find sets it to now on every hit.
    entries.push_back({st.st_mtim, static_cast<uint64_t>(st.st_size), e->d_name});
    total += static_cast<uint64_t>(st.st_size);
  }
  if (total > limit_) {
    // The name decides between equal times, so the order does not depend on how readdir lists the
    // folder.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec < b.used.tv_sec;
      if (a.used.tv_nsec != b.used.tv_nsec) return a.used.tv_nsec < b.used.tv_nsec;
      return a.name < b.name;
    });
    for (const Entry& e : entries) {
      // Stops as soon as the bound is met: with a bound of 300 and four entries of 100, only the
      // oldest goes.
      if (total <= limit_) break;
      // Gone already (another build trimmed it) counts as removed.
      if (::unlinkat(dir_fd, e.name.c_str(), 0) == 0 || errno == ENOENT) {
        // An entry that could not be removed keeps its bytes in the total, so the loop makes up
        // for it with the next oldest.
        total -= e.size;
      } else {
        warn_once(trim_fault_said_, "picture cache " + folder_ + ": can't remove " + e.name + " (" +
                                        error_text(errno) + "); it may hold more than its bound");
      }
    }
  }
  ::closedir(dir);
}

}  // namespace qz::projectfile
