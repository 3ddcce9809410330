#include "indexers/interrupt_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "common/dos_name.h"

namespace qz {
namespace {

// The path on disk of a file just created by its DOS name.
std::string created_path(const std::string& name) {
  if (auto found = find_dos_file(name)) return *found;
  return dos_to_posix(name);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_regardless_of_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// A writer whose file stops counting as partial when it is closed whole; a file that could not
// be written whole stays partial until it is removed, and so does one whose writer goes while an
// exception unwinds past it (the writing was cut short, however the close went). The file is
// forgotten only once its close has succeeded: a signal that comes while the last bytes go out
// deletes it as partial.
class WatchedFile : public WriteFileWrapper {
 public:
  WatchedFile(std::unique_ptr<WriteFile> inner, InterruptCleanupFileSystem& fs, std::string path)
      : WriteFileWrapper(std::move(inner)), fs_(fs), path_(std::move(path)) {}
  ~WatchedFile() override {
    if (std::uncaught_exceptions() > exceptions_at_start_) {
      target().close();
      return;
    }
    close();
  }
  bool write_last(const void* buf, size_t n) override { return target().write_last(buf, n); }
  bool close() override { return whole_if(target().close()); }
  bool commit() override { return whole_if(target().commit()); }

 private:
  bool whole_if(bool ok) {
    if (ok && !forgotten_) {
      fs_.written_whole(path_);
      forgotten_ = true;
    }
    return ok;
  }

  InterruptCleanupFileSystem& fs_;
  std::string path_;
  bool forgotten_ = false;
  const int exceptions_at_start_ = std::uncaught_exceptions();
};

}  // namespace

template <class Create, class PathOf>
std::unique_ptr<WriteFile> InterruptCleanupFileSystem::watched(Create create, PathOf path_of) {
  SignalsHeld held;
  std::unique_ptr<WriteFile> file = create();
  if (!file) return nullptr;
  std::string path = path_of();
  partial_.insert_or_assign(path, CleanupPath(path));
  return std::make_unique<WatchedFile>(std::move(file), *this, std::move(path));
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create(const std::string& name) {
  return watched([&] { return target().create(name); }, [&] { return created_path(name); });
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create_new(const std::string& name) {
  return watched([&] { return target().create_new(name); }, [&] { return created_path(name); });
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create_new_exact(const std::string& name) {
  // Made under exactly this name: the path needs no lookup.
  return watched([&] { return target().create_new_exact(name); },
                 [&] { return dos_to_posix(name); });
}

InterruptCleanupFileSystem::Partial::iterator InterruptCleanupFileSystem::find_partial(
    const std::string& name) {
  if (partial_.empty()) return partial_.end();
  const std::string posix = dos_to_posix(name);
  // A partial file of exactly this path is the file the DOS lookup finds.
  auto it = partial_.find(posix);
  if (it != partial_.end()) return it;
  // Only a name that spells a partial file's path in other letter cases may lead to it.
  const bool may_lead_to_one =
      std::any_of(partial_.begin(), partial_.end(),
                  [&](const auto& entry) { return same_regardless_of_case(entry.first, posix); });
  return may_lead_to_one ? partial_.find(created_path(name)) : partial_.end();
}

bool InterruptCleanupFileSystem::remove(const std::string& name) {
  // Deleted first, forgotten afterwards: a signal in between finds the name already gone.
  const auto partial = find_partial(name);
  const bool removed = FileSystemWrapper::remove(name);
  if (partial != partial_.end()) partial_.erase(partial);
  return removed;
}

void InterruptCleanupFileSystem::remove_file_being_written() {
  for (const auto& [path, cleanup] : partial_) ::unlink(path.c_str());
  partial_.clear();
}

void InterruptCleanupFileSystem::written_whole(const std::string& path) { partial_.erase(path); }

}  // namespace qz
