#include "tools/projectfile/output_folders.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/process_number_name.h"
#include "common/signal_cleanup.h"
#include "common/write_all.h"

namespace qz::projectfile {
namespace {

std::string reason() { return std::strerror(errno); }

}  // namespace

bool nothing_at(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

OutputFolders::OutputFolders(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) folder_ = ".";
}

OutputFolders::~OutputFolders() {
  if (staging_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(staging_, ec);  // never follows a link inside
}

bool OutputFolders::begin(std::string& error) {
  const long pid = static_cast<long>(::getpid());
  for (int i = -1; i < 26; ++i) {
    const std::string name = folder_ + "/.qz-staging~" +
                             process_number_tag(pid, i < 0 ? '\0' : static_cast<char>('a' + i));
    if (::mkdir(name.c_str(), 0777) == 0) {
      staging_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = "can't create a staging folder in " + folder_ + ": " + reason();
  return false;
}

bool OutputFolders::make_folder(const std::string& relative, std::string& error) {
  const std::string path = staging_ + "/" + relative;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  error = "can't create " + path + ": " + reason();
  return false;
}

bool OutputFolders::write_file(const std::string& relative, const std::string& bytes,
                               std::string& error) {
  const std::string path = staging_ + "/" + relative;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "can't create " + path + ": " + reason();
    return false;
  }
  const bool written = write_all(fd, bytes.data(), bytes.size());
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    errno = written ? errno : saved;
    error = "error writing " + path + ": " + reason();
    return false;
  }
  return true;
}

bool OutputFolders::put_in_place(const std::vector<std::string>& entries, bool replace,
                                 std::string& error) {
  struct Moved {
    std::string staged, target;
    bool exchanged;
  };
  std::vector<Moved> moved;
  const auto undo = [&moved]() {
    for (auto m = moved.rbegin(); m != moved.rend(); ++m) {
      if (m->exchanged) {
        ::renameat2(AT_FDCWD, m->staged.c_str(), AT_FDCWD, m->target.c_str(), RENAME_EXCHANGE);
      } else {
        ::renameat2(AT_FDCWD, m->target.c_str(), AT_FDCWD, m->staged.c_str(), RENAME_NOREPLACE);
      }
    }
  };
  // Every entry in place, or none: a signal waits until the moves are made or undone.
  const SignalsHeld held;
  for (const std::string& entry : entries) {
    const std::string staged = staging_ + "/" + entry;
    const std::string target = folder_ + "/" + entry;
    if (nothing_at(target)) {
      if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        moved.push_back({staged, target, false});
        continue;
      }
    } else if (!replace) {
      errno = EEXIST;
    } else if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) ==
               0) {
      moved.push_back({staged, target, true});
      continue;
    }
    error = "can't put " + target + " in place: " + reason();
    undo();
    return false;
  }
  return true;
}

}  // namespace qz::projectfile
