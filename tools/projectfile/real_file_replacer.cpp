#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/dos_name.h"
#include "common/file_system.h"
#include "common/name_beside.h"
#include "tools/projectfile/file_replacer.h"

namespace qz::projectfile {
namespace {

// Keeps the present content of an existing target under a new name beside it, so that it can
// be put back; a hard link when the file system allows one, else a copy. `backup` stays empty
// when the target does not exist. False when the target exists but cannot be kept.
bool keep_backup(const std::string& target, std::string& backup) {
  backup.clear();
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
  const size_t name_max = folder_name_max(target);
  for (int n = 1; n < 1000; ++n) {
    const std::string name = name_beside(target, ".old" + std::to_string(n), name_max);
    if (::link(target.c_str(), name.c_str()) == 0 || real_file_system().copy_file(target, name)) {
      backup = name;
      return true;
    }
    if (::lstat(name.c_str(), &st) != 0) return false;  // neither made nor taken: give up
  }
  return false;
}

class RealFileReplacer : public FileReplacer {
 public:
  bool replace_all(const std::vector<Replacement>& replacements,
                   std::string& failed_target) override {
    struct Done {
      std::string target;
      std::string backup;
    };
    std::vector<Done> done;
    const auto undo = [&done] {
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (it->backup.empty()) {
          ::unlink(it->target.c_str());
        } else {
          ::rename(it->backup.c_str(), it->target.c_str());
        }
      }
    };
    for (const auto& r : replacements) {
      const std::string temporary = dos_to_posix(r.temporary);
      const std::string target = dos_to_posix(r.target);
      std::string backup;
      if (!keep_backup(target, backup)) {
        undo();
        failed_target = r.target;
        return false;
      }
      if (::rename(temporary.c_str(), target.c_str()) != 0) {
        if (!backup.empty()) ::unlink(backup.c_str());
        undo();
        failed_target = r.target;
        return false;
      }
      done.push_back({target, backup});
    }
    for (const auto& d : done) {
      if (!d.backup.empty()) ::unlink(d.backup.c_str());
    }
    return true;
  }

  void discard(const std::string& temporary) override { ::unlink(dos_to_posix(temporary).c_str()); }
};

}  // namespace

FileReplacer& real_file_replacer() {
  static RealFileReplacer replacer;
  return replacer;
}

}  // namespace qz::projectfile
