#include "generator/display/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace qz {
namespace {

constexpr char kShowCursor[] = "\x1b[0m\x1b[?25h";
constexpr char kLeaveScreen[] = "\x1b[?1049l";
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
// How long the bytes of a key sequence may trail its ESCAPE, in milliseconds.
constexpr int kSequenceGapMs = 40;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// What a signal handler needs to put the terminal back; only plain data, read by the handler.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t modes_changed = 0;
  volatile sig_atomic_t screen_taken = 0;
  int in_fd = -1;
  int out_fd = -1;
  struct termios saved {};
};
RestoreState g_restore;
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_caught[kSignalCount];  // a signal that was ignored when the program started stays so

void write_raw(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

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

void on_signal(int sig) {
  const int saved_errno = errno;
  if (g_restore.active) restore_from_state();
  // Let the signal take its usual course now that the terminal is back.
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  }
  errno = saved_errno;
  ::raise(sig);
}

}  // namespace

TerminalSession::TerminalSession(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::install_handlers() {
  if (g_restore.active) return;
  g_restore.in_fd = in_fd_;
  g_restore.out_fd = out_fd_;
  g_restore.active = 1;
  for (size_t i = 0; i < kSignalCount; ++i) {
    g_caught[i] = false;
    if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    g_caught[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
  }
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
  key_mode_ = false;
}

void TerminalSession::restore() {
  if (!g_restore.active) return;
  restore_from_state();
  key_mode_ = false;
  screen_ = false;
  g_restore.active = 0;
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (g_caught[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_caught[i] = false;
  }
}

Key TerminalSession::read_key() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = ::read(in_fd_, &c, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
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
