#include "generator/display/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/signal_cleanup.h"
#include "common/write_all.h"

namespace qz {
namespace {

constexpr char kShowCursor[] = "\x1b[0m\x1b[?25h";
constexpr char kLeaveScreen[] = "\x1b[?1049l";
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
// How long the bytes of a key sequence may trail its ESCAPE, in milliseconds.
constexpr int kSequenceGapMs = 40;

// The signals that stop the program from outside.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

// What the signal handlers need to give the terminal back and take it again; only plain data.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t modes_changed = 0;
  volatile sig_atomic_t screen_taken = 0;
  // Given back by a stop: what is to be taken again (the modes, the screen).
  volatile sig_atomic_t released = 0;
  volatile sig_atomic_t release_modes = 0;
  volatile sig_atomic_t release_screen = 0;
  volatile sig_atomic_t continued = 0;
  int in_fd = -1;
  int out_fd = -1;
  struct termios saved {};  // as the user had them
  struct termios keys {};   // as the session sets them
};
RestoreState g_restore;
struct sigaction g_previous_stop[kStopCount];
bool g_stop_caught[kStopCount];
struct sigaction g_previous_cont;
bool g_cont_caught = false;

void write_raw(int fd, const char* bytes, size_t n) { write_all(fd, bytes, n); }

// Async-signal-safe: only write() and tcsetattr().
void restore_from_state() {
  if (g_restore.screen_taken) {
    write_raw(g_restore.out_fd, kShowCursor, sizeof kShowCursor - 1);
    write_raw(g_restore.out_fd, kLeaveScreen, sizeof kLeaveScreen - 1);
    g_restore.screen_taken = 0;
  }
  if (g_restore.modes_changed) {
    ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.saved);
    g_restore.modes_changed = 0;
  }
}

// The restore hook of the program's signal cleanup.
void restore_on_signal() {
  if (g_restore.active) restore_from_state();
}

// Stopped from outside: the terminal goes back to the user first, then the program stops with
// the signal's own action; it goes on here when it is continued.
void on_stop_signal(int sig) {
  const int saved_errno = errno;
  if (g_restore.active && (g_restore.screen_taken || g_restore.modes_changed)) {
    g_restore.release_screen = g_restore.screen_taken;
    g_restore.release_modes = g_restore.modes_changed;
    g_restore.released = 1;
    restore_from_state();
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction mine {};
  ::sigaction(sig, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until continued
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(sig, &mine, nullptr);
  errno = saved_errno;
}

void on_continue(int) { g_restore.continued = 1; }

}  // namespace

TerminalSession::TerminalSession(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::install_handlers() {
  if (g_restore.active) return;
  g_restore.in_fd = in_fd_;
  g_restore.out_fd = out_fd_;
  g_restore.released = 0;
  g_restore.continued = 0;
  g_restore.active = 1;
  set_signal_restore_hook(restore_on_signal);
  // No SA_RESTART: a key read that a stop interrupts returns, and the loop looks at the flags.
  // The other stops wait while one is handled, so that putting the modes back from the
  // background never raises SIGTTOU inside the handler.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  for (size_t i = 0; i < kStopCount; ++i) {
    g_stop_caught[i] = false;
    if (::sigaction(kStopSignals[i], nullptr, &g_previous_stop[i]) != 0) continue;
    if (g_previous_stop[i].sa_handler == SIG_IGN) continue;
    sa.sa_handler = on_stop_signal;
    g_stop_caught[i] = ::sigaction(kStopSignals[i], &sa, nullptr) == 0;
  }
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_continue;
  g_cont_caught = ::sigaction(SIGCONT, &sa, &g_previous_cont) == 0;
}

void TerminalSession::enter_key_mode() {
  if (key_mode_) return;
  struct termios t {};
  if (::tcgetattr(in_fd_, &t) != 0) return;
  install_handlers();
  g_restore.saved = t;
  saved_ = true;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_iflag &= static_cast<tcflag_t>(~IXON);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
#ifdef VSUSP
  t.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped program would leave the terminal raw
#endif
  g_restore.keys = t;
  g_restore.modes_changed = 1;
  ::tcsetattr(in_fd_, TCSANOW, &t);
  key_mode_ = true;
}

void TerminalSession::enter_screen() {
  if (screen_) return;
  install_handlers();
  g_restore.screen_taken = 1;
  write_raw(out_fd_, kEnterScreen, sizeof kEnterScreen - 1);
  screen_ = true;
}

void TerminalSession::leave_key_mode() {
  if (!key_mode_) return;
  if (g_restore.modes_changed) {
    ::tcsetattr(in_fd_, TCSANOW, &g_restore.saved);
    g_restore.modes_changed = 0;
  }
  g_restore.release_modes = 0;
  key_mode_ = false;
}

void TerminalSession::restore() {
  if (!g_restore.active) return;
  set_signal_restore_hook(nullptr);
  restore_from_state();
  key_mode_ = false;
  screen_ = false;
  g_restore.released = 0;
  g_restore.active = 0;
  for (size_t i = 0; i < kStopCount; ++i) {
    if (g_stop_caught[i]) ::sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
    g_stop_caught[i] = false;
  }
  if (g_cont_caught) ::sigaction(SIGCONT, &g_previous_cont, nullptr);
  g_cont_caught = false;
}

void TerminalSession::resume_if_continued() {
  if (!g_restore.active || !g_restore.continued) return;
  g_restore.continued = 0;
  if (!g_restore.released || ::tcgetpgrp(in_fd_) != ::getpgrp()) return;
  // Taken again in one step: a stop that comes meanwhile waits until the state is whole.
  sigset_t stops, old;
  sigemptyset(&stops);
  for (int sig : kStopSignals) sigaddset(&stops, sig);
  ::sigprocmask(SIG_BLOCK, &stops, &old);
  if (g_restore.release_modes && key_mode_) {
    g_restore.modes_changed = 1;
    ::tcsetattr(in_fd_, TCSANOW, &g_restore.keys);
  }
  const bool screen_back = g_restore.release_screen && screen_;
  if (screen_back) {
    g_restore.screen_taken = 1;
    write_raw(out_fd_, kEnterScreen, sizeof kEnterScreen - 1);
  }
  g_restore.released = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (screen_back && redraw_) redraw_();
}

Key TerminalSession::read_key() {
  unsigned char c = 0;
  for (;;) {
    resume_if_continued();
    const ssize_t n = ::read(in_fd_, &c, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;  // a signal: look at the flags, then read again
    return Key::kEnd;
  }
  if (c != 0x1B) return Key::kOther;
  // ESCAPE alone, or the start of a sequence whose bytes follow at once.
  bool sequence = false;
  for (;;) {
    struct pollfd p {
      in_fd_, POLLIN, 0
    };
    const int ready = ::poll(&p, 1, kSequenceGapMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    unsigned char rest[64];
    const ssize_t n = ::read(in_fd_, rest, sizeof rest);
    if (n <= 0) break;
    sequence = true;
  }
  return sequence ? Key::kOther : Key::kEscape;
}

void TerminalSession::write(const std::string& bytes) {
  resume_if_continued();
  if (g_restore.active && g_restore.released) return;
  write_raw(out_fd_, bytes.data(), bytes.size());
}

int TerminalSession::rows() const {
  struct winsize w {};
  if (::ioctl(out_fd_, TIOCGWINSZ, &w) == 0 && w.ws_row > 0) return w.ws_row;
  return 24;
}

int TerminalSession::columns() const {
  struct winsize w {};
  if (::ioctl(out_fd_, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
  return 80;
}

}  // namespace qz
