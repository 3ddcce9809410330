#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The file layer. Every program reaches files only through these interfaces, which exist to be
// replaced: tests substitute fakes that record calls or fail a chosen write. Names passed in
// are names as the program built them (backslashes allowed); the real implementation looks
// them up as DOS would (see dos_name.h).
namespace qz {

// A file open for reading, in binary form. Reads are buffered.
class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to n bytes; returns how many were delivered (0 at the end of the file or on error).
  virtual size_t read(void* buf, size_t n) = 0;
  // Positions the next read at byte pos from the start. Returns false on failure.
  virtual bool seek(uint64_t pos) = 0;
  virtual uint64_t tell() const = 0;
  // Length of the file in bytes; it may be the length the file had when it was opened.
  virtual uint64_t size() = 0;
};

// Reads until `n` bytes are delivered or the file delivers no more; returns how many were
// delivered. For a reader that must have a whole header or record, whatever one read gives.
inline size_t read_up_to(ReadFile& file, void* buf, size_t n) {
  auto* bytes = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    const size_t more = file.read(bytes + got, n - got);
    if (more == 0) break;
    got += more;
  }
  return got;
}

// A file open for writing, in binary form. Writes are buffered; a write error is remembered
// and reported by write() or, at the latest, by close().
class WriteFile {
 public:
  virtual ~WriteFile() = default;
  // Returns false when the bytes could not be written.
  virtual bool write(const void* buf, size_t n) = 0;
  // Writes the pieces one after the other, as write() writes each: for a large file made of
  // many pieces, which the system takes in fewer and larger blocks when it is given them at once.
  virtual bool write_pieces(const std::string_view* pieces, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (!write(pieces[i].data(), pieces[i].size())) return false;
    }
    return true;
  }
  // Writes the file's last bytes, after which only close() or commit() come: a file that
  // gathers its writes may hand them on with what it holds in fewer writes. As write() unless
  // the file does so.
  virtual bool write_last(const void* buf, size_t n) { return write(buf, n); }
  // Flushes and closes; returns false when anything written was lost. Idempotent.
  virtual bool close() = 0;
  // Makes the file what others find under its name, and closes it: a file made by
  // FileSystem::replace is moved onto the name it replaces; any other file is only closed.
  // False when anything written was lost or the file could not be moved. Idempotent.
  virtual bool commit() = 0;
};

// What stands at a path.
enum class Standing { kNothing, kFile, kFolder, kLink, kOther };

// How a whole file was read: kNotFound when nothing (or a link that leads nowhere) stands at
// the name, kNotARegularFile for a folder, FIFO or device, kTooLarge past the limit,
// kCannotOpen when the file is there but cannot be opened, kReadError when it does not deliver
// the bytes its length says (a read failed, or it changed while it was read).
enum class WholeRead { kRead, kNotFound, kNotARegularFile, kTooLarge, kCannotOpen, kReadError };

// The forms of a move: kReplacing over whatever file stands at the new name; kNoReplace only
// where nothing stands; kExchange swaps two names that both stand, in one step.
enum class MoveForm { kReplacing, kNoReplace, kExchange };

// How a move went: kTaken when a kNoReplace move found the name taken; kUnknownForm when this
// system knows no such form (the caller may fall back on a kReplacing move); kFailed, with the
// system's reason, for anything else.
enum class Moved { kMoved, kTaken, kUnknownForm, kFailed };

// Which file or folder a path leads to: two paths of one identity lead to the same one (a
// link, or a second hard link, to it).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t number = 0;
  bool operator<(const FileIdentity& o) const {
    return device != o.device ? device < o.device : number < o.number;
  }
  bool operator==(const FileIdentity& o) const { return device == o.device && number == o.number; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading; nullptr when it cannot be opened.
  virtual std::unique_ptr<ReadFile> open_read(const std::string& name) = 0;
  // Opens an existing regular file for reading, for a name that comes from the data: anything
  // else at the name (a FIFO, a device, a folder) is refused with nullptr, and looking never
  // blocks or reads a device. Where every file is a regular one, as open_read.
  virtual std::unique_ptr<ReadFile> open_read_regular(const std::string& name) {
    return open_read(name);
  }
  // Creates the file, or empties an existing one ("w"); nullptr on failure.
  virtual std::unique_ptr<WriteFile> create(const std::string& name) = 0;
  // Opens for appending ("a"), creating it when missing; nullptr on failure.
  virtual std::unique_ptr<WriteFile> append(const std::string& name) = 0;
  // For a file written whole again and again: the file as create() leaves it once the writer
  // is closed, but the new bytes go over the old ones from the start, and the file is cut to
  // them only when the writer is closed, without emptying it first (which may cost the
  // system a write-out of the old bytes at every close). nullptr when it cannot be opened.
  virtual std::unique_ptr<WriteFile> rewrite(const std::string& name) { return create(name); }
  // A file that takes the place of the named one whole or not at all. It is written under a
  // temporary name beside the file the name resolves to (the name followed by "~" and six
  // characters, the name cut as name_beside() cuts it when the folder cannot hold so long a
  // name), created exclusively; commit() moves it onto that name with the permission bits
  // of the file it replaces (a new file gets those of a file created anew). Destroyed without a
  // commit, it is deleted and the file of that name stays as it was, or absent. A link at the
  // name is replaced by the new file, its target never written. nullptr, with nothing changed,
  // when a folder stands at the name, when a file that is not a link stands there and cannot be
  // opened for writing, or when the temporary file cannot be made.
  virtual std::unique_ptr<WriteFile> replace(const std::string& name) = 0;
  // Creates a new file that must not exist yet; never follows an existing name or link.
  // nullptr when the name is taken or the file cannot be made.
  virtual std::unique_ptr<WriteFile> create_new(const std::string& name) = 0;
  // As create_new, but only a file or link of exactly this name takes it (one whose name
  // differs in letter case alone does not), so that the exclusive creation itself answers
  // whether it is taken, without a look at the folder first.
  virtual std::unique_ptr<WriteFile> create_new_exact(const std::string& name) {
    return create_new(name);
  }
  // The name for a new file beside the named one: the name followed by `suffix`, cut where the
  // folder's limit of a name's length asks for it, as name_beside() (name_beside.h) cuts it.
  // Where names have no limit, the name followed by the suffix.
  virtual std::string name_beside(const std::string& name, std::string_view suffix) {
    return name + std::string(suffix);
  }
  // True when any file or link of this name exists.
  virtual bool exists(const std::string& name) = 0;
  // Deletes the file; false when it could not be deleted.
  virtual bool remove(const std::string& name) = 0;

  // Reads the whole of a regular file of at most `limit` bytes into `bytes` (emptied unless
  // read); the name is the file that stands at it as given (a path from a folder's listing) or,
  // where none does, looked up as open_read_regular() looks it up; opening never blocks.
  // For kCannotOpen and kReadError, `why` tells the reason. By default through
  // open_read_regular(), where anything but a file counts as not found.
  virtual WholeRead read_whole(const std::string& name, uint64_t limit, std::string& bytes,
                               std::string& why);

  // The calls below take paths as the system names them: no backslash is a separator and no
  // letter case is matched as DOS would. They serve projectfile, which works with folders; a
  // failure's reason, where one is asked for, is the system's own text ("Permission denied").

  // Opens the regular file that stands at the path (a link followed) for reading, as
  // open_read_regular() opens one; nullptr for anything else. By default open_read_regular().
  virtual std::unique_ptr<ReadFile> open_read_at(const std::string& path) {
    return open_read_regular(path);
  }
  // What stands at the path; a link at its last part is followed when `follow_link` is set.
  virtual Standing standing(const std::string& path, bool follow_link = false) = 0;
  // What stands at the path, as standing() tells, and which one it is; kNothing, with the reason,
  // when nothing can be looked at there.
  virtual Standing identify(const std::string& path, bool follow_link, FileIdentity& identity,
                            std::string& why) = 0;
  // The path made absolute and normal, without "." or ".." parts, the links of the parts that
  // exist resolved; a trailing slash is dropped ("out/" is the folder "out").
  virtual std::string full_path(const std::string& path) = 0;
  // The full path of what a name leads to (what stands at it as given, else what the DOS lookup
  // finds), every link resolved; "" when nothing stands there, or a link leads nowhere.
  virtual std::string resolved_path(const std::string& name) = 0;
  // The names a folder holds, without "." and ".." and in no particular order; false, with the
  // reason, when the folder cannot be read.
  virtual bool list_folder(const std::string& path, std::vector<std::string>& names,
                           std::string& why) = 0;
  // Makes a new folder; false, with the reason, when it cannot be made or the path is taken.
  virtual bool make_folder(const std::string& path, std::string& why) = 0;
  // Makes a new folder, private to this user, in `parent` under `prefix` followed by six
  // characters of its own; its path, or "" when none could be made.
  virtual std::string make_temporary_folder(const std::string& parent,
                                            const std::string& prefix) = 0;
  // Removes the file or link at the path, never a folder; false when none was removed.
  virtual bool remove_file(const std::string& path) = 0;
  // Removes an empty folder; false when it is not empty or cannot be removed.
  virtual bool remove_folder(const std::string& path) = 0;
  // Removes a file, or a folder with everything it holds, links not followed; false when
  // anything is left. Only for what the program made itself (a staging folder, its own
  // temporary file): never for a folder others may write into.
  virtual bool remove_tree(const std::string& path) = 0;
  // Creates a new file that must not exist yet, never following a link that stands at the
  // path. It gets the permission bits of the regular file that stands at `bits_of` (a link
  // followed) or, when none does, those of a file created anew. nullptr when the path is taken
  // or the file cannot be made.
  virtual std::unique_ptr<WriteFile> create_new_file(const std::string& path,
                                                     const std::string& bits_of) = 0;
  // Copies a regular file into a new file `to`, with the permission bits of `from`; false
  // when either fails, and then nothing of `to` is left.
  virtual bool copy_file(const std::string& from, const std::string& to) = 0;
  // Moves a file, link or folder `from` onto `to`, in the given form; `why` is set whenever it
  // is not moved.
  virtual Moved move(const std::string& from, const std::string& to, MoveForm form,
                     std::string& why) = 0;
};

// Reads the rest of an open file that is to be read whole, as FileSystem::read_whole() does:
// the file's length is the count of bytes it must deliver.
WholeRead read_whole_of(ReadFile& file, uint64_t limit, std::string& bytes, std::string& why);

// The file system of the machine the program runs on.
FileSystem& real_file_system();

}  // namespace qz
