#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
};

// The file system of the machine the program runs on.
FileSystem& real_file_system();

}  // namespace qz
