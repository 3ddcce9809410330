#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/file_system_wrapper.h"

// Test doubles for the file layer.
namespace qz::testing {

// Files held in memory under the names exactly as built. Every call is recorded in `calls`
// ("open_read NAME", "create NAME", "replace NAME", "append NAME", "create_new NAME",
// "remove NAME", and "commit NAME" when a replacing file is moved into place; of the folder
// calls "make_folder PATH", "make_temporary_folder PATH" (the folder made), "remove_file
// PATH", "remove_folder PATH", "remove_tree PATH", "create_new_file PATH", "copy_file FROM TO" and
// "move FORM FROM TO", FORM one of "replacing", "no-replace", "exchange"), and `closed` lists the
// files whose writers were closed, in order. A replacing file keeps its bytes to itself until it is
// committed.
//
// Folders are paths in `folders` ("/" always stands); the folder calls make files and folders
// only in a folder that stands, while the file calls take any name. A link in `links` leads to
// the path it maps to, wherever it stands in a path; reads and the calls that follow links follow
// it.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::map<std::string, std::string> links;
  std::vector<std::string> calls;
  std::vector<std::string> closed;
  // The longest name a folder holds, in bytes, for name_beside(); 0: no limit.
  size_t name_max = 0;
  // The folder a relative path starts from, for full_path().
  std::string current_folder = "/";
  // Whether move() knows its kNoReplace and kExchange forms; kUnknownForm when not.
  bool knows_no_replace = true;
  bool knows_exchange = true;
  // Called at every move() before it looks at anything: what comes in between.
  std::function<void(const std::string& from, const std::string& to)> before_move;

  std::unique_ptr<ReadFile> open_read(const std::string& name) override;
  std::unique_ptr<WriteFile> create(const std::string& name) override;
  std::unique_ptr<WriteFile> replace(const std::string& name) override;
  std::unique_ptr<WriteFile> append(const std::string& name) override;
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  std::string name_beside(const std::string& name, std::string_view suffix) override;
  bool exists(const std::string& name) override;
  bool remove(const std::string& name) override;

  Standing standing(const std::string& path, bool follow_link = false) override;
  // The identity of a path is the number of the file or folder it leads to, counted from 1 in
  // the order they are first looked at.
  Standing identify(const std::string& path, bool follow_link, FileIdentity& identity,
                    std::string& why) override;
  std::string full_path(const std::string& path) override;
  std::string resolved_path(const std::string& name) override;
  bool list_folder(const std::string& path, std::vector<std::string>& names,
                   std::string& why) override;
  bool make_folder(const std::string& path, std::string& why) override;
  std::string make_temporary_folder(const std::string& parent, const std::string& prefix) override;
  bool remove_file(const std::string& path) override;
  bool remove_folder(const std::string& path) override;
  bool remove_tree(const std::string& path) override;
  std::unique_ptr<WriteFile> create_new_file(const std::string& path,
                                             const std::string& bits_of) override;
  bool copy_file(const std::string& from, const std::string& to) override;
  Moved move(const std::string& from, const std::string& to, MoveForm form,
             std::string& why) override;

  // Every path that stands under `folder` (files, folders and links), in order.
  std::vector<std::string> paths_under(const std::string& folder) const;

 private:
  bool in_a_folder(const std::string& path) const;
  // The path with every link among its parts replaced by where it leads, its last part's too
  // when `follow_last` is set; a loop of links stops after a few.
  std::string resolve(const std::string& path, bool follow_last) const;
  size_t temporary_folders_ = 0;
  std::map<std::string, uint64_t> identities_;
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
  std::unique_ptr<WriteFile> rewrite(const std::string& name) override {
    return wrap(target().rewrite(name));
  }
  std::unique_ptr<WriteFile> create_new_file(const std::string& path,
                                             const std::string& bits_of) override {
    return wrap(target().create_new_file(path, bits_of));
  }

 private:
  std::unique_ptr<WriteFile> wrap(std::unique_ptr<WriteFile> file);
  size_t fail_at_;
  size_t writes_ = 0;
};

}  // namespace qz::testing
