#pragma once

#include <string>
#include <vector>

#include "common/file_system.h"

// What `import` and `new` write into a folder (a description and its pictures/, icons/ and
// documents/), written whole: everything is made first in a staging folder of its own inside
// that folder, `.qz-staging~NNNNNN` (six characters from the process number), and only when
// all of it is there are its entries moved into place, one rename each. An entry that already
// stands in the folder is replaced only when the caller says so, by an exchange that keeps the
// old one until every entry is in place: a move that fails puts back every entry moved before
// it. The staging folder goes when the object goes, with whatever is left in it (what was made
// but not moved, or the entries that were replaced). Links are never written through: a link
// that stands at an entry's name is itself replaced.
namespace qz::projectfile {

class OutputFolders {
 public:
  // `folder` is where the entries go; it must exist. Files are reached through `fs`.
  OutputFolders(FileSystem& fs, std::string folder);
  ~OutputFolders();
  OutputFolders(const OutputFolders&) = delete;
  OutputFolders& operator=(const OutputFolders&) = delete;

  // Makes the staging folder. False with `error` set when it cannot be made.
  bool begin(std::string& error);
  // A folder, or a file with the bytes, in the staging folder, at a path relative to it (its
  // folders made before). False with `error` set ("error writing NAME").
  bool make_folder(const std::string& relative, std::string& error);
  bool write_file(const std::string& relative, const std::string& bytes, std::string& error);

  // Moves the staged entries (names of the staging folder's own entries) into the folder, in
  // order. An entry that stands there already is refused unless `replace` is set. False with
  // `error` set, and every entry as it was, when one cannot be moved.
  bool put_in_place(const std::vector<std::string>& entries, bool replace, std::string& error);

  const std::string& staging() const { return staging_; }

 private:
  FileSystem& fs_;
  std::string folder_;
  std::string staging_;
};

}  // namespace qz::projectfile
