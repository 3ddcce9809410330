#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/file_system_wrapper.h"

// Test doubles for the file layer.
namespace qz::testing {

// Files held in memory under the names exactly as built. Every call is recorded in `calls`
// ("open_read NAME", "create NAME", "replace NAME", "append NAME", "create_new NAME",
// "remove NAME", and "commit NAME" when a replacing file is moved into place), and `closed`
// lists the files whose writers were closed, in order. A replacing file keeps its bytes to
// itself until it is committed.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
  std::vector<std::string> closed;
  // The longest name a folder holds, in bytes, for name_beside(); 0: no limit.
  size_t name_max = 0;

  std::unique_ptr<ReadFile> open_read(const std::string& name) override;
  std::unique_ptr<WriteFile> create(const std::string& name) override;
  std::unique_ptr<WriteFile> replace(const std::string& name) override;
  std::unique_ptr<WriteFile> append(const std::string& name) override;
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  std::string name_beside(const std::string& name, std::string_view suffix) override;
  bool exists(const std::string& name) override;
  bool remove(const std::string& name) override;
};

// Files in memory as MemoryFileSystem holds them, with the file of every write recorded in
// `writes`, in order: the Nth entry names the file that the Nth write went to.
class WriteLogFileSystem : public MemoryFileSystem {
 public:
  std::vector<std::string> writes;

  std::unique_ptr<WriteFile> create(const std::string& name) override;
  std::unique_ptr<WriteFile> replace(const std::string& name) override;
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  // The number (from 1, over all files) of the nth write (from 1) to the file; 0 when the file
  // received fewer.
  size_t nth_write_to(const std::string& name, size_t n) const;
};

// Passes every call to another file system, but the Nth write (counting from 1, over all
// files) and every write after it, to any file, fail, as on a full disk.
class FailingWriteFileSystem : public FileSystemWrapper {
 public:
  FailingWriteFileSystem(FileSystem& inner, size_t fail_at)
      : FileSystemWrapper(inner), fail_at_(fail_at) {}
  size_t writes_seen() const { return writes_; }

  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return wrap(target().create(name));
  }
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    return wrap(target().replace(name));
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return wrap(target().append(name));
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return wrap(target().create_new(name));
  }

 private:
  std::unique_ptr<WriteFile> wrap(std::unique_ptr<WriteFile> file);
  size_t fail_at_;
  size_t writes_ = 0;
};

}  // namespace qz::testing
