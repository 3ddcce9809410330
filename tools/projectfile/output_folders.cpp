/*
 * Builds a set of files in a staging folder and then moves them into the target folder, all or
 * none. begin must succeed first, because the other calls build their paths from the staging name
 * it stores. put_in_place records each move so that a later failure can reverse them, and the
 * destructor removes the staging folder with whatever it then holds.
 */
#include "tools/projectfile/output_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/process_number_name.h"
#include "common/signal_cleanup.h"

namespace qz::projectfile {

OutputFolders::OutputFolders(FileSystem& fs, std::string folder)
    : fs_(fs), folder_(std::move(folder)) {
  // Without this, an empty folder would make paths that begin with "/", at the root of the file
  // system.
  if (folder_.empty()) folder_ = ".";
}

OutputFolders::~OutputFolders() {
  if (!staging_.empty()) fs_.remove_tree(staging_);  // never follows a link inside
}

bool OutputFolders::begin(std::string& error) {
  const long pid = static_cast<long>(::getpid());
  std::string why;
  // Tries up to 27 names: the plain process tag first, then the tag with 'a' to 'z', in case an
  // earlier name is taken.
  for (int i = -1; i < 26; ++i) {
    const std::string name = folder_ + "/.qz-staging~" +
                             process_number_tag(pid, i < 0 ? '\0' : static_cast<char>('a' + i));
    if (fs_.make_folder(name, why)) {
      staging_ = name;
      return true;
    }
    if (fs_.standing(name) == Standing::kNothing) break;  // not taken: it cannot be made
  }
  error = "can't create a staging folder in " + folder_ + ": " + why;
  return false;
}

bool OutputFolders::make_folder(const std::string& relative, std::string& error) {
  const std::string path = staging_ + "/" + relative;
  std::string why;
  if (fs_.make_folder(path, why)) return true;
  error = "can't create " + path + ": " + why;
  return false;
}

bool OutputFolders::write_file(const std::string& relative, const std::string& bytes,
                               std::string& error) {
  const std::string path = staging_ + "/" + relative;
  // Cleared so that an old errno isn't reported as the reason; if it is still 0 after a failure,
  // EEXIST is given instead.
  errno = 0;
  const auto file = fs_.create_new_file(path, "");
  if (!file) {
    error = "can't create " + path + ": " + std::strerror(errno != 0 ? errno : EEXIST);
    return false;
  }
  // The file layer keeps the system's reason of a failed write in errno.
  const bool written = file->write(bytes.data(), bytes.size());
  // Saved before close, which may change errno. The file is closed even when the write failed, and
  // the write's reason is then the one reported.
  const int saved = errno;
  if (!file->close() || !written) {
    const int reason = written ? errno : saved;
    error = "error writing " + path + ": " + std::strerror(reason != 0 ? reason : EIO);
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
  std::string why;
  // Goes backwards through the moves made. An exchanged entry is exchanged again, which brings the
  // old one back; a plainly moved one returns to staging.
  const auto undo = [this, &moved, &why]() {
    for (auto m = moved.rbegin(); m != moved.rend(); ++m) {
      if (m->exchanged) {
        fs_.move(m->staged, m->target, MoveForm::kExchange, why);
      } else {
        fs_.move(m->target, m->staged, MoveForm::kNoReplace, why);
      }
    }
  };
  // Every entry in place, or none: a signal waits until the moves are made or undone.
  const SignalsHeld held;
  for (const std::string& entry : entries) {
    const std::string staged = staging_ + "/" + entry;
    const std::string target = folder_ + "/" + entry;
    if (fs_.standing(target) == Standing::kNothing) {
      if (fs_.move(staged, target, MoveForm::kNoReplace, why) == qz::Moved::kMoved) {
        moved.push_back({staged, target, false});
        continue;
      }
    } else if (!replace) {
      // No move is tried here, so the reason has to be set by hand.
      why = std::strerror(EEXIST);
    } else if (fs_.move(staged, target, MoveForm::kExchange, why) == qz::Moved::kMoved) {
      // The old entry now stands at the staged path, where undo can fetch it; otherwise it goes
      // with the staging folder.
      moved.push_back({staged, target, true});
      continue;
    }
    // The message must be built before undo, whose own moves also write to `why`.
    error = "can't put " + target + " in place: " + why;
    undo();
    return false;
  }
  return true;
}

}  // namespace qz::projectfile
