#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/file_system.h"

// Test doubles for the file layer.
namespace qz::testing {

// Files held in memory under the names exactly as built. Every call is recorded in `calls`
// ("open_read NAME", "create NAME", "append NAME", "create_new NAME", "remove NAME"), and
// `closed` lists the files whose writers were closed, in order.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
  std::vector<std::string> closed;

  std::unique_ptr<ReadFile> open_read(const std::string& name) override;
  std::unique_ptr<WriteFile> create(const std::string& name) override;
  std::unique_ptr<WriteFile> append(const std::string& name) override;
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  bool exists(const std::string& name) override;
  bool remove(const std::string& name) override;
};

// Passes every call to another file system, but the Nth write (counting from 1, over all
// files) and every write after it, to any file, fail, as on a full disk.
class FailingWriteFileSystem : public FileSystem {
 public:
  FailingWriteFileSystem(FileSystem& inner, size_t fail_at) : inner_(inner), fail_at_(fail_at) {}
  size_t writes_seen() const { return writes_; }

  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    return inner_.open_read(name);
  }
  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return wrap(inner_.create(name));
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return wrap(inner_.append(name));
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return wrap(inner_.create_new(name));
  }
  bool exists(const std::string& name) override { return inner_.exists(name); }
  bool remove(const std::string& name) override { return inner_.remove(name); }

 private:
  std::unique_ptr<WriteFile> wrap(std::unique_ptr<WriteFile> file);
  FileSystem& inner_;
  size_t fail_at_;
  size_t writes_ = 0;
};

}  // namespace qz::testing
