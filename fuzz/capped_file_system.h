#pragma once

// A file system for the fuzz targets that acts as a disk of limited size: writes go to a
// MemoryFileSystem until a file holds `cap` bytes, then fail as on a full disk. Some inputs
// rightly write a great deal (a fill directive writes up to 65535 lines, for every item); the
// cap keeps each run's memory and time bounded and walks the programs' write-error paths.
#include <memory>
#include <string>

#include "common/file_system_wrapper.h"
#include "common/testing/memory_file_system.h"

namespace qz::fuzzing {

// The memory that the capped layer passes its calls to, made before the layer itself.
struct CappedDiskMemory {
  testing::MemoryFileSystem memory;
};

class CappedFileSystem : public CappedDiskMemory, public FileSystemWrapper {
 public:
  explicit CappedFileSystem(size_t cap) : FileSystemWrapper(memory), cap_(cap) {}

  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return wrap(memory.create(name), name);
  }
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    return wrap(memory.replace(name), name, 0);
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return wrap(memory.append(name), name);
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return wrap(memory.create_new(name), name);
  }
  // Written over from the start: the file counts as empty.
  std::unique_ptr<WriteFile> rewrite(const std::string& name) override {
    return wrap(memory.rewrite(name), name, 0);
  }

 private:
  class CappedFile : public WriteFileWrapper {
   public:
    // `size`: the bytes the file holds already (appended to).
    CappedFile(std::unique_ptr<WriteFile> inner, size_t size, size_t cap)
        : WriteFileWrapper(std::move(inner)), size_(size), cap_(cap) {}
    bool write(const void* buf, size_t n) override {
      if (failed_ || size_ + n > cap_) {
        failed_ = true;
        return false;
      }
      size_ += n;
      return WriteFileWrapper::write(buf, n);
    }
    bool close() override { return WriteFileWrapper::close() && !failed_; }
    bool commit() override { return close() && WriteFileWrapper::commit(); }

   private:
    size_t size_;
    size_t cap_;
    bool failed_ = false;
  };

  std::unique_ptr<WriteFile> wrap(std::unique_ptr<WriteFile> file, const std::string& name) {
    const auto held = memory.files.find(name);
    return wrap(std::move(file), name, held == memory.files.end() ? 0 : held->second.size());
  }
  std::unique_ptr<WriteFile> wrap(std::unique_ptr<WriteFile> file, const std::string&,
                                  size_t size) {
    if (!file) return nullptr;
    return std::make_unique<CappedFile>(std::move(file), size, cap_);
  }

  size_t cap_;
};

}  // namespace qz::fuzzing
