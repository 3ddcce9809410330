#include "tools/projectfile/build_interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/signal_cleanup.h"

namespace qz::projectfile {
namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_child = 0;
// The handlers in place before, put back when the build ends.
std::vector<struct sigaction> g_before;
std::vector<bool> g_installed;

extern "C" void on_signal(int signal) {
  // The page stands: the build has worked, whatever comes now.
  if (run_succeeded()) ::_exit(0);
  const int saved_errno = errno;  // the code interrupted may be about to read it
  if (g_pending == 0) g_pending = signal;
  const pid_t child = static_cast<pid_t>(g_child);
  if (child > 0) ::kill(child, signal);
  errno = saved_errno;
}

}  // namespace

BuildInterrupts::BuildInterrupts() {
  g_pending = 0;
  const std::vector<int>& signals = terminating_signals();
  g_before.assign(signals.size(), {});
  g_installed.assign(signals.size(), false);
  for (size_t i = 0; i < signals.size(); ++i) {
    struct sigaction now;
    if (::sigaction(signals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction catcher = {};
    catcher.sa_handler = on_signal;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = SA_RESTART;
    g_installed[i] = ::sigaction(signals[i], &catcher, &g_before[i]) == 0;
  }
}

BuildInterrupts::~BuildInterrupts() {
  const std::vector<int>& signals = terminating_signals();
  for (size_t i = 0; i < signals.size() && i < g_installed.size(); ++i) {
    if (g_installed[i]) ::sigaction(signals[i], &g_before[i], nullptr);
  }
  g_installed.clear();
  g_child = 0;
}

int BuildInterrupts::pending() { return g_pending; }

void BuildInterrupts::set_child(pid_t child) { g_child = child; }

void BuildInterrupts::end_by(int signal) {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::abort();  // not reached: the signal's default action ends the program
}

}  // namespace qz::projectfile
