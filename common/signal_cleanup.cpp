#include "common/signal_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>

namespace qz {
namespace {

// A program writes at most a few such files at once: its index or main output, a temporary
// run, the three files of a project being packed.
constexpr size_t kSlots = 8;

// A path slot is claimed (g_claimed) before its storage is written and published (g_paths)
// only once the storage holds the whole path, so that the handler, which reads only what is
// published, never meets a path half written; taking and freeing a slot are single atomic
// steps the handler sees either before or after, and never needs the signals held back.
std::array<std::string, kSlots> g_storage;
std::array<std::atomic<bool>, kSlots> g_claimed{};
std::array<std::atomic<const char*>, kSlots> g_paths{};
std::atomic<RestoreHook> g_hook{nullptr};
// The descriptors of the files written over (CleanupCut), each plus one: 0 is a free slot.
std::array<std::atomic<int>, kSlots> g_cut_fds{};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
// The process that made its run's final move; 0 while the run has not succeeded. A process
// number rather than a flag, so that a process forked afterwards does not inherit the success.
std::atomic<pid_t> g_succeeded_in{0};
static_assert(std::atomic<RestoreHook>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

bool g_installed = false;

sigset_t terminating_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : terminating_signals()) sigaddset(&set, sig);
  return set;
}

void on_terminating_signal(int sig) {
  for (const auto& slot : g_cut_fds) {
    const int fd = slot.load() - 1;
    if (fd < 0) continue;
    // Written from the start in order: the position is the count of bytes written.
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    if (written >= 0 && ::ftruncate(fd, written) != 0) {
      // Nothing more can be done for the file while the program ends.
    }
  }
  for (const auto& slot : g_paths) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  if (RestoreHook hook = g_hook.load()) hook();
  // The file of the run stands in place: the program has done its work.
  if (run_succeeded()) ::_exit(0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Held back while the handler runs; delivered with its default action when it returns.
  ::raise(sig);
}

}  // namespace

const std::vector<int>& terminating_signals() {
  static const std::vector<int> list = [] {
    std::vector<int> s = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                          SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO};
#ifdef SIGPWR
    s.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) s.push_back(sig);
    return s;
  }();
  return list;
}

void install_signal_cleanup() {
  if (g_installed) return;
  g_installed = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction sa {};
  sa.sa_handler = on_terminating_signal;
  sa.sa_mask = terminating_set();  // one cleanup at a time
  for (int sig : terminating_signals()) {
    struct sigaction previous {};
    if (::sigaction(sig, nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

void mark_run_succeeded() { g_succeeded_in.store(::getpid()); }

bool run_succeeded() {
  const pid_t pid = g_succeeded_in.load();
  return pid != 0 && pid == ::getpid();
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = terminating_set();
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

int CleanupPathSlots::take(const std::string& path) {
  for (size_t i = 0; i < kSlots; ++i) {
    bool free = false;
    if (!g_claimed[i].compare_exchange_strong(free, true)) continue;
    g_storage[i] = path;
    g_paths[i].store(g_storage[i].c_str());
    return static_cast<int>(i);
  }
  return -1;
}

void CleanupPathSlots::free(int slot) {
  const auto i = static_cast<size_t>(slot);
  g_paths[i].store(nullptr);
  g_claimed[i].store(false);
}

int CleanupCutSlots::take(int fd) {
  for (size_t i = 0; i < kSlots; ++i) {
    int free = 0;
    if (g_cut_fds[i].compare_exchange_strong(free, fd + 1)) return static_cast<int>(i);
  }
  return -1;
}

void CleanupCutSlots::free(int slot) { g_cut_fds[static_cast<size_t>(slot)].store(0); }

std::vector<std::string> cleanup_paths() {
  SignalsHeld held;
  std::vector<std::string> paths;
  for (size_t i = 0; i < kSlots; ++i) {
    if (g_paths[i].load() != nullptr) paths.push_back(g_storage[i]);
  }
  return paths;
}

void set_signal_restore_hook(RestoreHook hook) { g_hook.store(hook); }

}  // namespace qz
