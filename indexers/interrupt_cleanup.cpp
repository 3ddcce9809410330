#include "indexers/interrupt_cleanup.h"

#include <unistd.h>

#include <exception>

#include "common/dos_name.h"

namespace qz {
namespace {

// The path on disk of a file just created by its DOS name.
std::string created_path(const std::string& name) {
  if (auto found = find_dos_file(name)) return *found;
  return dos_to_posix(name);
}

// A writer whose file stops counting as partial when it is closed whole; a file that could not
// be written whole stays partial until it is removed, and so does one whose writer goes while an
// exception unwinds past it (the writing was cut short, however the close went).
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
  // The last bytes go out while the signals are held back: an interrupt that comes meanwhile
  // finds the file closed and whole.
  bool close() override {
    SignalsHeld held;
    const bool ok = target().close();
    if (ok) fs_.written_whole(path_);
    return ok;
  }
  bool commit() override {
    SignalsHeld held;
    const bool ok = target().commit();
    if (ok) fs_.written_whole(path_);
    return ok;
  }

 private:
  InterruptCleanupFileSystem& fs_;
  std::string path_;
  const int exceptions_at_start_ = std::uncaught_exceptions();
};

}  // namespace

template <class Create>
std::unique_ptr<WriteFile> InterruptCleanupFileSystem::watched(const std::string& name,
                                                               Create create) {
  SignalsHeld held;
  std::unique_ptr<WriteFile> file = create();
  if (!file) return nullptr;
  std::string path = created_path(name);
  partial_.insert_or_assign(path, CleanupPath(path));
  return std::make_unique<WatchedFile>(std::move(file), *this, std::move(path));
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create(const std::string& name) {
  return watched(name, [&] { return target().create(name); });
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create_new(const std::string& name) {
  return watched(name, [&] { return target().create_new(name); });
}

bool InterruptCleanupFileSystem::remove(const std::string& name) {
  SignalsHeld held;
  partial_.erase(created_path(name));
  return FileSystemWrapper::remove(name);
}

void InterruptCleanupFileSystem::remove_file_being_written() {
  SignalsHeld held;
  for (const auto& [path, cleanup] : partial_) ::unlink(path.c_str());
  partial_.clear();
}

void InterruptCleanupFileSystem::written_whole(const std::string& path) { partial_.erase(path); }

}  // namespace qz
