#include "tools/projectfile/build_interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

namespace qz::projectfile {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_child = 0;
struct sigaction g_before[std::size(kSignals)];
bool g_installed[std::size(kSignals)] = {};

extern "C" void on_signal(int signal) {
  if (g_pending == 0) g_pending = signal;
  const pid_t child = static_cast<pid_t>(g_child);
  if (child > 0) ::kill(child, signal);
}

}  // namespace

BuildInterrupts::BuildInterrupts() {
  g_pending = 0;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction now;
    if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction catcher = {};
    catcher.sa_handler = on_signal;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = SA_RESTART;
    g_installed[i] = ::sigaction(kSignals[i], &catcher, &g_before[i]) == 0;
  }
}

BuildInterrupts::~BuildInterrupts() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (g_installed[i]) ::sigaction(kSignals[i], &g_before[i], nullptr);
    g_installed[i] = false;
  }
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
