/*
 * Keeps files, folders and links in maps keyed by path, so that tests can set up a file system and
 * look at what was done to it. Opening a file gives either a reader over a copy of its bytes or a
 * writer that refers back to the maps, so the file system must outlive its writers. Opening,
 * moving and removing add a line to calls before anything is checked, so failed attempts are
 * logged too. Two kinds of wrapper go around the writers: one logs the file name of each write,
 * the other makes writes fail from a chosen one on.
 */
#include "common/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/name_beside.h"

namespace qz::testing {
namespace {

// Reads from a copy of the bytes taken when the file was opened, so later writes, moves and
// removals do not show in it.
class MemoryReadFile : public ReadFile {
 public:
  explicit MemoryReadFile(std::string data) : data_(std::move(data)) {}
  size_t read(void* buf, size_t n) override {
    // seek() accepts any position, so pos_ may lie past the end; without this check the
    // subtraction below would wrap to a huge count.
    if (pos_ >= data_.size()) return 0;
    size_t take = std::min<uint64_t>(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  bool seek(uint64_t pos) override {
    pos_ = pos;
    return true;
  }
  uint64_t tell() const override { return pos_; }
  uint64_t size() override { return data_.size(); }

 private:
  std::string data_;
  uint64_t pos_ = 0;
};

// Writes into the file itself, or, for a file that replaces another, into bytes of its own
// that commit() puts in place of the file's.
class MemoryWriteFile : public WriteFile {
 public:
  MemoryWriteFile(MemoryFileSystem& fs, std::string name, bool replacing)
      : fs_(fs), name_(std::move(name)), replacing_(replacing) {}
  // Closing is not committing: a replacing file destroyed without commit() drops its staged bytes,
  // and the old content stays.
  ~MemoryWriteFile() override { close(); }
  // Without staging, the entry is looked up by name at each write, so bytes written after the file
  // was removed start a new entry.
  bool write(const void* buf, size_t n) override {
    if (closed_) return false;
    (replacing_ ? staged_ : fs_.files[name_]).append(static_cast<const char*>(buf), n);
    return true;
  }
  bool close() override {
    // Noted once per file, however often close(), commit() and the destructor come by.
    if (!closed_) fs_.closed.push_back(name_);
    closed_ = true;
    return true;
  }
  bool commit() override {
    close();
    if (replacing_) {
      fs_.calls.push_back("commit " + name_);
      fs_.files[name_] = std::move(staged_);
      // A second commit() then does nothing; otherwise it would put the moved-from bytes over the
      // file.
      replacing_ = false;
    }
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  bool replacing_;
  std::string staged_;
  bool closed_ = false;
};

// Passes writes on until the count reaches fail_at_, and from then on fails. The count is shared
// by reference among the files that wrap() hands out: with fail_at_ 3, two writes to one file and
// one to another make that last one fail.
class FailingWriteFile : public WriteFileWrapper {
 public:
  FailingWriteFile(std::unique_ptr<WriteFile> inner, size_t& writes, size_t fail_at)
      : WriteFileWrapper(std::move(inner)), writes_(writes), fail_at_(fail_at) {}
  bool write(const void* buf, size_t n) override {
    ++writes_;
    // A fail_at_ of 0 turns failing off; failed_ keeps this file failing whatever happens to the
    // shared count later.
    if (failed_ || (fail_at_ != 0 && writes_ >= fail_at_)) {
      failed_ = true;
      return false;
    }
    return WriteFileWrapper::write(buf, n);
  }
  // The inner close() stands first so that it runs even when the answer is going to be false.
  bool close() override { return WriteFileWrapper::close() && !failed_; }
  // A file that was not written whole is never moved into place.
  bool commit() override {
    if (failed_) {
      WriteFileWrapper::close();
      return false;
    }
    return WriteFileWrapper::commit();
  }

 private:
  size_t& writes_;
  size_t fail_at_;
  bool failed_ = false;
};

// Notes the file's name before passing each write on, so a write that the inner file refuses is in
// the log as well.
class LoggedWriteFile : public WriteFile {
 public:
  LoggedWriteFile(std::unique_ptr<WriteFile> inner, std::vector<std::string>& writes,
                  std::string name)
      : inner_(std::move(inner)), writes_(writes), name_(std::move(name)) {}
  bool write(const void* b, size_t n) override {
    writes_.push_back(name_);
    return inner_->write(b, n);
  }
  bool close() override { return inner_->close(); }
  bool commit() override { return inner_->commit(); }

 private:
  std::unique_ptr<WriteFile> inner_;
  std::vector<std::string>& writes_;
  std::string name_;
};

}  // namespace

std::unique_ptr<WriteFile> WriteLogFileSystem::create(const std::string& name) {
  // The base class is named because a plain create() would call this method again.
  auto f = MemoryFileSystem::create(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

std::unique_ptr<WriteFile> WriteLogFileSystem::replace(const std::string& name) {
  auto f = MemoryFileSystem::replace(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

std::unique_ptr<WriteFile> WriteLogFileSystem::create_new(const std::string& name) {
  auto f = MemoryFileSystem::create_new(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

// Gives the place, counted from 1 over the writes to all files, of the nth write to `name`: after
// writes to a, b, a, the second write to a is 3. The result is 0 when there are fewer, and fits
// the counting of FailingWriteFile, where 0 means no failure.
size_t WriteLogFileSystem::nth_write_to(const std::string& name, size_t n) const {
  size_t seen = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (writes[i] == name && ++seen == n) return i + 1;
  }
  return 0;
}

// Follows links purely by text, without asking whether anything stands at the result. With
// follow_last false, a link that is the whole path stays as it is, while links among the folders
// above it are still followed.
std::string MemoryFileSystem::resolve(const std::string& path, bool follow_last) const {
  if (links.empty()) return path;
  std::string p = path;
  // The limit ends circles: with /a leading to /b and /b to /a, the path returned is still a link,
  // which standing() then reports as nothing when it follows links.
  for (int hops = 0; hops < 16; ++hops) {
    bool changed = false;
    // The first part of the path, from the left, that is a link is replaced by where it leads.
    for (size_t end = 1; end <= p.size() && !changed; ++end) {
      // Only whole parts are looked up, so a link /a is not found inside /ab.
      if (end < p.size() && p[end] != '/') continue;
      if (end == p.size() && !follow_last) break;
      const auto link = links.find(p.substr(0, end));
      if (link == links.end()) continue;
      // With /a leading to /b, the path /a/x becomes /b/x; the scan then starts over, as the new
      // path may hold further links.
      p = link->second + p.substr(end);
      changed = true;
    }
    if (!changed) return p;
  }
  return p;
}

std::unique_ptr<ReadFile> MemoryFileSystem::open_read(const std::string& name) {
  calls.push_back("open_read " + name);
  auto it = files.find(resolve(name, true));
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryReadFile>(it->second);
}

std::unique_ptr<WriteFile> MemoryFileSystem::create(const std::string& name) {
  calls.push_back("create " + name);
  // An existing file loses its bytes as soon as it is opened, whereas replace() leaves it alone
  // until commit().
  files[name].clear();
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::unique_ptr<WriteFile> MemoryFileSystem::append(const std::string& name) {
  calls.push_back("append " + name);
  // Makes an empty entry when there is none and leaves existing bytes for the writes to add to.
  files[name];
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::unique_ptr<WriteFile> MemoryFileSystem::replace(const std::string& name) {
  calls.push_back("replace " + name);
  return std::make_unique<MemoryWriteFile>(*this, name, true);
}

std::unique_ptr<WriteFile> MemoryFileSystem::create_new(const std::string& name) {
  calls.push_back("create_new " + name);
  // Only a file of that name stands in the way here; create_new_file() also refuses folders and
  // links and wants the parent folder to exist.
  if (files.count(name)) return nullptr;
  files[name];
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::string MemoryFileSystem::name_beside(const std::string& name, std::string_view suffix) {
  return qz::name_beside(name, suffix, name_max);
}

// Links are not followed, so a link counts as existing even when it leads nowhere.
bool MemoryFileSystem::exists(const std::string& name) {
  return files.count(name) != 0 || folders.count(name) != 0 || links.count(name) != 0;
}

bool MemoryFileSystem::remove(const std::string& name) {
  calls.push_back("remove " + name);
  return files.erase(name) != 0;
}

namespace {

// The folder of /a/b is /a and that of /a is the root; a name without a slash gives an empty
// string.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* form_name(MoveForm form) {
  switch (form) {
    case MoveForm::kNoReplace:
      return "no-replace";
    case MoveForm::kExchange:
      return "exchange";
    case MoveForm::kReplacing:
      break;
  }
  return "replacing";
}

}  // namespace

// The parent itself must be listed in folders; the root counts without being listed, and links are
// not followed.
bool MemoryFileSystem::in_a_folder(const std::string& path) const {
  const std::string folder = folder_of(path);
  return folder == "/" || folders.count(folder) != 0;
}

Standing MemoryFileSystem::standing(const std::string& path, bool follow_link) {
  const std::string at = resolve(path, follow_link);
  // A path that is still a link after links were followed never came to an end, so it counts as
  // nothing.
  if (links.count(at)) return follow_link ? Standing::kNothing : Standing::kLink;
  if (at == "/" || folders.count(at)) return Standing::kFolder;
  if (files.count(at)) return Standing::kFile;
  return Standing::kNothing;
}

Standing MemoryFileSystem::identify(const std::string& path, bool follow_link,
                                    FileIdentity& identity, std::string& why) {
  const Standing at = standing(path, follow_link);
  if (at == Standing::kNothing) {
    why = "No such file or directory";
    return at;
  }
  // emplace() keeps a number already given, so a path answers with the same number each time, and
  // names that lead to one path through links share it.
  const auto known = identities_.emplace(resolve(path, follow_link), identities_.size() + 1).first;
  identity.device = 0;
  identity.number = known->second;
  return at;
}

std::string MemoryFileSystem::full_path(const std::string& path) {
  namespace stdfs = std::filesystem;
  stdfs::path p =
      path.empty() || path[0] != '/' ? stdfs::path(current_folder) / path : stdfs::path(path);
  // Dots are taken out by text before links are followed: /a/b/../c becomes /a/c even if /a/b is a
  // link.
  p = p.lexically_normal();
  // Normalizing keeps a trailing slash, which the map keys do not have, so /a/c/ is cut to /a/c;
  // the root is left whole.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return resolve(p.string(), true);
}

std::string MemoryFileSystem::resolved_path(const std::string& name) {
  if (standing(name, true) == Standing::kNothing) return "";
  return full_path(name);
}

bool MemoryFileSystem::list_folder(const std::string& path, std::vector<std::string>& names,
                                   std::string& why) {
  names.clear();
  if (standing(path, true) != Standing::kFolder) {
    why = "No such file or directory";
    return false;
  }
  const std::string prefix = path == "/" ? "/" : path + "/";
  // Keeps direct children only: for /a, the path /a/b is added as b, while /a/b/c has a further
  // slash and is passed over.
  const auto add = [&](const std::string& p) {
    if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 &&
        p.find('/', prefix.size()) == std::string::npos) {
      names.push_back(p.substr(prefix.size()));
    }
  };
  // The names come in groups, files before folders before links, and are not sorted as a whole.
  for (const auto& f : files) add(f.first);
  for (const auto& f : folders) add(f);
  for (const auto& l : links) add(l.first);
  return true;
}

bool MemoryFileSystem::make_folder(const std::string& path, std::string& why) {
  calls.push_back("make_folder " + path);
  // The root is tested by itself because it need not be listed in folders, where exists() looks.
  if (exists(path) || path == "/") {
    why = "File exists";
    return false;
  }
  // Missing parents are not made along the way; each level needs a call of its own.
  if (!in_a_folder(path)) {
    why = "No such file or directory";
    return false;
  }
  folders.insert(path);
  return true;
}

std::string MemoryFileSystem::make_temporary_folder(const std::string& parent,
                                                    const std::string& prefix) {
  if (standing(parent, true) != Standing::kFolder) return "";
  // The counter rises at every try, so the loop gets past names that are already taken.
  for (;;) {
    std::string number = std::to_string(++temporary_folders_);
    // Pads to six digits, so 7 becomes 000007; a longer number is kept whole.
    number.insert(0, number.size() < 6 ? 6 - number.size() : 0, '0');
    const std::string path = (parent == "/" ? "" : parent) + "/" + prefix + number;
    if (exists(path)) continue;
    // Logged only now because the path is not known before a free number is found.
    calls.push_back("make_temporary_folder " + path);
    folders.insert(path);
    return path;
  }
}

bool MemoryFileSystem::remove_file(const std::string& path) {
  calls.push_back("remove_file " + path);
  // Added rather than joined with ||, so that both erasures run.
  return files.erase(path) + links.erase(path) != 0;
}

bool MemoryFileSystem::remove_folder(const std::string& path) {
  calls.push_back("remove_folder " + path);
  // Only an empty folder goes; remove_tree() is the call that takes the content along.
  if (folders.count(path) == 0 || !paths_under(path).empty()) return false;
  folders.erase(path);
  return true;
}

bool MemoryFileSystem::remove_tree(const std::string& path) {
  calls.push_back("remove_tree " + path);
  // paths_under() returns copies of the paths, so the maps can change while the loop runs. A link
  // in the tree is erased itself, not what it leads to.
  for (const std::string& p : paths_under(path)) {
    files.erase(p);
    folders.erase(p);
    links.erase(p);
  }
  return files.erase(path) + folders.erase(path) + links.erase(path) != 0;
}

// Lists what lies below the folder at any depth, without the folder itself. The slash at the end
// of the prefix keeps /ab out of the paths under /a.
std::vector<std::string> MemoryFileSystem::paths_under(const std::string& folder) const {
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  std::vector<std::string> paths;
  const auto add = [&](const std::string& p) {
    if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0) paths.push_back(p);
  };
  for (const auto& f : files) add(f.first);
  for (const auto& f : folders) add(f);
  for (const auto& l : links) add(l.first);
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::unique_ptr<WriteFile> MemoryFileSystem::create_new_file(const std::string& path,
                                                             const std::string&) {
  calls.push_back("create_new_file " + path);
  if (exists(path) || !in_a_folder(path)) return nullptr;
  files[path];
  return std::make_unique<MemoryWriteFile>(*this, path, false);
}

bool MemoryFileSystem::copy_file(const std::string& from, const std::string& to) {
  calls.push_back("copy_file " + from + " " + to);
  const auto it = files.find(resolve(from, true));
  // A link is followed for the source but not for the target, where even a link leading nowhere
  // refuses the copy.
  if (it == files.end() || exists(to) || !in_a_folder(to)) return false;
  files[to] = it->second;
  return true;
}

Moved MemoryFileSystem::move(const std::string& from, const std::string& to, MoveForm form,
                             std::string& why) {
  calls.push_back(std::string("move ") + form_name(form) + " " + from + " " + to);
  // Called ahead of the checks, so a test can change the maps here and the move meets the changed
  // state.
  if (before_move) before_move(from, to);
  // Answered before the names are looked at, so a form that is not known gives kUnknownForm even
  // when the source is missing.
  if ((form == MoveForm::kNoReplace && !knows_no_replace) ||
      (form == MoveForm::kExchange && !knows_exchange)) {
    why = "Invalid argument";
    return Moved::kUnknownForm;
  }
  const Standing source = standing(from);
  const Standing target = standing(to);
  // An exchange needs something at both names; the other forms need only the source and the
  // target's parent folder.
  if (source == Standing::kNothing || !in_a_folder(to) ||
      (form == MoveForm::kExchange && target == Standing::kNothing)) {
    why = "No such file or directory";
    return Moved::kFailed;
  }
  if (form == MoveForm::kNoReplace && target != Standing::kNothing) {
    why = "File exists";
    return Moved::kTaken;
  }
  if (form == MoveForm::kReplacing && target == Standing::kFolder && source != Standing::kFolder) {
    why = "Is a directory";
    return Moved::kFailed;
  }
  // After the check above, the source is a folder here, so a folder gives way only to another
  // folder, and only when empty.
  if (form == MoveForm::kReplacing && target == Standing::kFolder && !paths_under(to).empty()) {
    why = "Directory not empty";
    return Moved::kFailed;
  }
  // Each name's entry (a file, a link, or a folder with all it holds) taken out, keyed by its
  // path below the name, and put back under the other name.
  struct Entries {
    std::map<std::string, std::string> files, links;
    std::set<std::string> folders;
  };
  const auto take = [this](const std::string& path) {
    Entries e;
    std::vector<std::string> paths = paths_under(path);
    paths.push_back(path);
    for (const std::string& p : paths) {
      // Empty for the name itself, and with a leading slash for what is below: taking /a turns
      // /a/x into /x, which put() at /b makes /b/x.
      const std::string rest = p.substr(path.size());
      if (auto f = files.find(p); f != files.end()) {
        e.files[rest] = std::move(f->second);
        files.erase(f);
      }
      if (auto l = links.find(p); l != links.end()) {
        e.links[rest] = std::move(l->second);
        links.erase(l);
      }
      if (folders.erase(p) != 0) e.folders.insert(rest);
    }
    return e;
  };
  const auto put = [this](const std::string& path, Entries e) {
    for (auto& f : e.files) files[path + f.first] = std::move(f.second);
    for (auto& l : e.links) links[path + l.first] = std::move(l.second);
    for (const auto& f : e.folders) folders.insert(path + f);
  };
  Entries moved = take(from);
  // Both names are emptied before either is filled, so that an exchange does not mix the two sets
  // of entries.
  Entries replaced = take(to);
  put(to, std::move(moved));
  // In the other forms the replaced entries are dropped at the end, which is how an overwritten
  // target disappears.
  if (form == MoveForm::kExchange) put(from, std::move(replaced));
  return Moved::kMoved;
}

std::unique_ptr<WriteFile> FailingWriteFileSystem::wrap(std::unique_ptr<WriteFile> file) {
  // A file that could not be opened stays nullptr, so the caller still sees the failed open rather
  // than a wrapper around nothing.
  if (!file) return nullptr;
  return std::make_unique<FailingWriteFile>(std::move(file), writes_, fail_at_);
}

}  // namespace qz::testing
