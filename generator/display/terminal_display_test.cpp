/*
 * Runs the terminal display on a pseudo terminal and checks both the bytes it writes and the
 * terminal modes it leaves behind. The test types keys and reads output on the master side, while
 * the service uses the slave side for input and output alike. Everything runs in one thread, so
 * keys are typed before the wait that reads them. The signal test works in child processes,
 * because each signal ends the process that gets it.
 */
#include "generator/display/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "common/signal_cleanup.h"

namespace qz {
namespace {

// A pseudo terminal of 24 rows and 80 columns: the test holds the master side and the display
// service works on the other.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    // O_NOCTTY keeps the pseudo terminal from becoming the test's controlling terminal. A failed
    // step leaves slave at -1, which ok() reports to the test.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    struct winsize w {};
    w.ws_row = 24;
    w.ws_col = 80;
    ::ioctl(slave, TIOCSWINSZ, &w);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool ok() const { return master >= 0 && slave >= 0; }
  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything the service has written so far.
  std::string drain() const {
    std::string bytes;
    char buf[4096];
    for (;;) {
      struct pollfd p {
        master, POLLIN, 0
      };
      // The slave side stays open here, so no end of file would mark the end of the output; 50
      // milliseconds of silence do instead.
      if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
  }
  // Read from the slave side, whose settings the service changes; echo and line mode are bits of
  // this word.
  tcflag_t local_modes() const {
    struct termios t {};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TerminalDisplay, DrawsWaitsForEscapeAndGivesTheTerminalBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const tcflag_t before = pty.local_modes();
  ASSERT_TRUE(before & ECHO);
  ASSERT_TRUE(before & ICANON);
  {
    TerminalDisplay d(pty.slave, pty.slave);
    EXPECT_EQ(d.query().rows, 24);
    EXPECT_EQ(d.query().columns, 80);
    d.start();
    d.set_mode(0);
    EXPECT_FALSE(pty.local_modes() & ECHO);
    EXPECT_FALSE(pty.local_modes() & ICANON);
    const std::string entered = pty.drain();
    EXPECT_TRUE(contains(entered, "\x1b[?1049h")) << "alternate screen";
    EXPECT_TRUE(contains(entered, "\x1b[?25l")) << "cursor hidden";

    d.open_window({1, 1, 38, 6});
    d.write_text(4, 11, "Generating Application: ...");
    std::string drawn = pty.drain();
    // The service counts rows and columns from 0 and the sequences from 1, so a window at 1, 1
    // starts at 2;2.
    EXPECT_TRUE(contains(drawn, "\x1b[2;2H")) << "the window's top row";
    EXPECT_TRUE(contains(drawn, "+------------------------------------+"));
    EXPECT_TRUE(contains(drawn, "\x1b[5;12H")) << "the text's row and column";
    EXPECT_TRUE(contains(drawn, "Generating Application: ..."));

    // A window of a 60-row screen moves up onto the 24 rows, with what is written into it.
    d.close_window({1, 1, 38, 6});
    // Row 26 plus 7 would reach 33, so the window moves to 24 - 7 = 17, a shift of -9. Text row 27
    // becomes 18 and button row 23 becomes 14, each one higher in the sequences.
    d.open_alert_window({26, 0, 80, 7});
    d.write_text(27, 11, "Your Viewable Item");
    d.define_button(23, 70, " ESCAPE ");
    drawn = pty.drain();
    EXPECT_TRUE(contains(drawn, "\x1b[18;1H")) << "top row 17";
    EXPECT_TRUE(contains(drawn, "\x1b[19;12H")) << "text row 18";
    EXPECT_TRUE(contains(drawn, "\x1b[15;71H")) << "button row 14";

    // Written while the alternate screen is up, so it has to appear a second time after that
    // screen is left.
    d.out() << "a message\n";
    d.out().flush();

    pty.type("x");
    EXPECT_EQ(d.wait_for_button(23, 70), 0);
    pty.type("\x1b[A");  // a cursor key: ESCAPE and more at once
    EXPECT_EQ(d.wait_for_button(23, 70), 0);
    // Only ESCAPE on its own ends the wait; the cursor key above starts with the same byte and
    // does not.
    pty.type("\x1b");
    EXPECT_EQ(d.wait_for_button(23, 70), 1);
    EXPECT_EQ(d.status().reports_finish, 0);

    d.finish(2);  // puts the terminal back
  }
  EXPECT_EQ(pty.local_modes(), before) << "echo and line mode back";
  // The earlier drains took all that was written before, so this holds the output of finish and
  // the destructor.
  const std::string after = pty.drain();
  const size_t shown = after.find("\x1b[?25h");
  const size_t left = after.find("\x1b[?1049l");
  ASSERT_NE(shown, std::string::npos) << "cursor shown";
  ASSERT_NE(left, std::string::npos) << "the user's screen back";
  EXPECT_GT(left, shown);
  // The message, shown again on the user's screen after the alternate one is gone.
  EXPECT_NE(after.find("a message", left), std::string::npos);
}

TEST(TerminalDisplay, KeyWaitOutsideTheScreenOnlyBorrowsTheKeys) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const tcflag_t before = pty.local_modes();
  {
    TerminalDisplay d(pty.slave, pty.slave);
    // Without start the service is still in line mode, and the key comes without a line end; the
    // wait must return all the same.
    pty.type("q");
    d.wait_for_key();
    EXPECT_EQ(pty.local_modes(), before);
  }
  const std::string written = pty.drain();
  EXPECT_FALSE(contains(written, "\x1b[?1049")) << "the screen is never taken";
  EXPECT_EQ(pty.local_modes(), before);
}

TEST(TerminalDisplay, EndOfInputEndsTheWaits) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalDisplay d(pty.slave, pty.slave);
  d.start();
  ::close(pty.master);
  // Keeps the destructor from closing the descriptor a second time, when its number may belong to
  // another file.
  pty.master = -1;
  // With the master side closed no key can come, so both waits must return by themselves.
  EXPECT_EQ(d.wait_for_button(23, 70), 1);
  d.wait_for_key();
}

TEST(TerminalDisplay, SignalGivesTheTerminalBack) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const tcflag_t before = pty.local_modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A signal that ends the child runs no destructors, so what the parent finds restored below is
    // the work of the installed cleanup.
    if (child == 0) {
      install_signal_cleanup();  // as the program's main does
      TerminalDisplay d(pty.slave, pty.slave);
      d.start();
      d.open_window({1, 1, 38, 6});
      ::raise(sig);
      ::_exit(99);  // not reached: the signal ends the program
    }
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    // The child must die of the signal itself; an ordinary exit after cleaning up, such as the 99
    // above, fails here.
    EXPECT_TRUE(WIFSIGNALED(wstatus)) << sig;
    if (WIFSIGNALED(wstatus)) {
      EXPECT_EQ(WTERMSIG(wstatus), sig);
    }
    EXPECT_EQ(pty.local_modes(), before) << sig;
    const std::string written = pty.drain();
    EXPECT_TRUE(contains(written, "\x1b[?25h")) << sig;
    EXPECT_TRUE(contains(written, "\x1b[?1049l")) << sig;
  }
}

}  // namespace
}  // namespace qz
