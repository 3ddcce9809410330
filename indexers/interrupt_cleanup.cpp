#include "indexers/interrupt_cleanup.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>

#include "common/dos_name.h"

namespace qz {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler reads: the path of the file being written, as a C string that is only
// replaced while the signals are held back.
std::string g_path;
const char* volatile g_partial = nullptr;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];

// Async-signal-safe: unlink(), sigaction() and raise() only.
void on_signal(int sig) {
  if (const char* path = g_partial) ::unlink(path);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Delivered with its default action as soon as the handler returns.
  ::raise(sig);
}

// Holds the signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Callers hold the signals back.
void set_partial(const std::string& path) {
  g_partial = nullptr;
  g_path = path;
  g_partial = g_path.c_str();
}
void clear_partial() { g_partial = nullptr; }
bool is_partial(const std::string& path) { return g_partial && g_path == path; }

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
  WatchedFile(std::unique_ptr<WriteFile> inner, std::string path)
      : WriteFileWrapper(std::move(inner)), path_(std::move(path)) {}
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
    if (ok && is_partial(path_)) clear_partial();
    return ok;
  }

 private:
  std::string path_;
  const int exceptions_at_start_ = std::uncaught_exceptions();
};

}  // namespace

InterruptCleanupFileSystem::InterruptCleanupFileSystem(FileSystem& inner)
    : FileSystemWrapper(inner) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    g_installed[i] = false;
    if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    g_installed[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
  }
}

InterruptCleanupFileSystem::~InterruptCleanupFileSystem() {
  SignalsHeld held;
  clear_partial();
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

template <class Create>
std::unique_ptr<WriteFile> InterruptCleanupFileSystem::watched(const std::string& name,
                                                               Create create) {
  SignalsHeld held;
  std::unique_ptr<WriteFile> file = create();
  if (!file) return nullptr;
  std::string path = created_path(name);
  set_partial(path);
  return std::make_unique<WatchedFile>(std::move(file), std::move(path));
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create(const std::string& name) {
  return watched(name, [&] { return target().create(name); });
}

std::unique_ptr<WriteFile> InterruptCleanupFileSystem::create_new(const std::string& name) {
  return watched(name, [&] { return target().create_new(name); });
}

bool InterruptCleanupFileSystem::remove(const std::string& name) {
  SignalsHeld held;
  if (is_partial(created_path(name))) clear_partial();
  return FileSystemWrapper::remove(name);
}

void InterruptCleanupFileSystem::remove_file_being_written() {
  SignalsHeld held;
  if (const char* path = g_partial) ::unlink(path);
  clear_partial();
}

std::string InterruptCleanupFileSystem::file_being_written() {
  SignalsHeld held;
  return g_partial ? g_path : std::string();
}

}  // namespace qz
