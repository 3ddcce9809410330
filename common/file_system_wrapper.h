#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/file_system.h"

// File layers that pass every call on to another one. A layer that changes one thing (a fake
// that fails a write, a disk of limited size, the interrupt cleanup of the index builders)
// derives from these and overrides only the calls it changes.
namespace qz {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  FileSystem& target() const { return target_; }

  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    return target_.open_read(name);
  }
  std::unique_ptr<ReadFile> open_read_regular(const std::string& name) override {
    return target_.open_read_regular(name);
  }
  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return target_.create(name);
  }
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    return target_.replace(name);
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return target_.append(name);
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return target_.create_new(name);
  }
  std::string name_beside(const std::string& name, std::string_view suffix) override {
    return target_.name_beside(name, suffix);
  }
  bool exists(const std::string& name) override { return target_.exists(name); }
  bool remove(const std::string& name) override { return target_.remove(name); }

 private:
  FileSystem& target_;
};

class ReadFileWrapper : public ReadFile {
 public:
  explicit ReadFileWrapper(std::unique_ptr<ReadFile> target) : target_(std::move(target)) {}
  ReadFile& target() const { return *target_; }

  size_t read(void* buf, size_t n) override { return target_->read(buf, n); }
  bool seek(uint64_t pos) override { return target_->seek(pos); }
  uint64_t tell() const override { return target_->tell(); }
  uint64_t size() override { return target_->size(); }

 private:
  std::unique_ptr<ReadFile> target_;
};

class WriteFileWrapper : public WriteFile {
 public:
  explicit WriteFileWrapper(std::unique_ptr<WriteFile> target) : target_(std::move(target)) {}
  WriteFile& target() const { return *target_; }

  bool write(const void* buf, size_t n) override { return target_->write(buf, n); }
  bool close() override { return target_->close(); }
  bool commit() override { return target_->commit(); }

 private:
  std::unique_ptr<WriteFile> target_;
};

}  // namespace qz
