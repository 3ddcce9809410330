/*
 * Passes file system, reader and writer calls through to a target object given at construction and
 * returns what it answers. The file system layer just refers to its target, while the reader and
 * writer layers own theirs. Files opened through the layer come back as the target made them, so a
 * layer that has to see reads or writes must override the opening calls and put its own wrapper
 * around the file. Output arguments such as `why` and `bytes` go down by reference, so the target
 * works on the caller's own strings.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"

// File layers that pass every call on to another one. A layer that changes one thing (a fake
// that fails a write, a disk of limited size, the interrupt cleanup of the index builders)
// derives from these and overrides only the calls it changes. Three calls that only do in
// fewer system calls what others do are not passed on but made of those others, so that a layer
// that overrides the others sees every byte and every file: create_new_exact (create_new),
// write_pieces and write_last (write).
namespace qz {

// Overrides catch calls made on this layer, not calls the target makes on itself. If the target
// empties a tree through its own remove_file, an overridden remove_file in this layer does not see
// those files, so such a layer has to override remove_tree as well.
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
  std::unique_ptr<WriteFile> rewrite(const std::string& name) override {
    return target_.rewrite(name);
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return target_.create_new(name);
  }
  std::string name_beside(const std::string& name, std::string_view suffix) override {
    return target_.name_beside(name, suffix);
  }
  bool exists(const std::string& name) override { return target_.exists(name); }
  bool remove(const std::string& name) override { return target_.remove(name); }
  // The content arrives without going through this layer's open_read, so a layer that changes what
  // is read has to override both.
  WholeRead read_whole(const std::string& name, uint64_t limit, std::string& bytes,
                       std::string& why) override {
    return target_.read_whole(name, limit, bytes, why);
  }
  std::unique_ptr<ReadFile> open_read_at(const std::string& path) override {
    return target_.open_read_at(path);
  }
  Standing standing(const std::string& path, bool follow_link) override {
    return target_.standing(path, follow_link);
  }
  Standing identify(const std::string& path, bool follow_link, FileIdentity& identity,
                    std::string& why) override {
    return target_.identify(path, follow_link, identity, why);
  }
  std::string full_path(const std::string& path) override { return target_.full_path(path); }
  std::string resolved_path(const std::string& name) override {
    return target_.resolved_path(name);
  }
  bool list_folder(const std::string& path, std::vector<std::string>& names,
                   std::string& why) override {
    return target_.list_folder(path, names, why);
  }
  bool make_folder(const std::string& path, std::string& why) override {
    return target_.make_folder(path, why);
  }
  std::string make_temporary_folder(const std::string& parent, const std::string& prefix) override {
    return target_.make_temporary_folder(parent, prefix);
  }
  bool remove_file(const std::string& path) override { return target_.remove_file(path); }
  bool remove_folder(const std::string& path) override { return target_.remove_folder(path); }
  bool remove_tree(const std::string& path) override { return target_.remove_tree(path); }
  std::unique_ptr<WriteFile> create_new_file(const std::string& path,
                                             const std::string& bits_of) override {
    return target_.create_new_file(path, bits_of);
  }
  bool copy_file(const std::string& from, const std::string& to) override {
    return target_.copy_file(from, to);
  }
  Moved move(const std::string& from, const std::string& to, MoveForm form,
             std::string& why) override {
    return target_.move(from, to, form, why);
  }

 private:
  // Not owned: the target must outlive this layer.
  FileSystem& target_;
};

// Owns the reader below and destroys it with itself. The pointer must not be null, since the calls
// dereference it unchecked; a result that may be null has to be tested before it is wrapped.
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

// Owns its target, which must not be null, as in ReadFileWrapper. Destroying the wrapper calls
// neither close nor commit of this layer, so an override of them runs when a caller asks for it
// and not at destruction.
class WriteFileWrapper : public WriteFile {
 public:
  explicit WriteFileWrapper(std::unique_ptr<WriteFile> target) : target_(std::move(target)) {}
  WriteFile& target() const { return *target_; }

  bool write(const void* buf, size_t n) override { return target_->write(buf, n); }
  bool close() override { return target_->close(); }
  // If the target closes itself inside its commit, an override of close in this layer is not run.
  bool commit() override { return target_->commit(); }

 private:
  std::unique_ptr<WriteFile> target_;
};

}  // namespace qz
