#include "common/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::file_exists;
using testing::TempDir;
using testing::write_file;

bool listed(int sig) {
  const auto& list = terminating_signals();
  return std::find(list.begin(), list.end(), sig) != list.end();
}

TEST(SignalCleanup, CatchesTheSignalsThatEndAProgramButNotItsFaults) {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    EXPECT_TRUE(listed(sig)) << sig;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGKILL, SIGSTOP,
                  SIGTSTP, SIGCONT, SIGCHLD, SIGWINCH, SIGXFSZ}) {
    EXPECT_FALSE(listed(sig)) << sig;
  }
}

// Runs `body` in a child process in `dir`, with the cleanup installed, and returns its wait
// status; a child that returns from the body exits with status 0.
int in_child(const std::string& dir, const std::function<void()>& before_install,
             const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(99);
    before_install();
    install_signal_cleanup();
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

int g_hook_file = -1;
void hook_writes() {
  if (::write(g_hook_file, "restored", 8) != 8) {
    // the test sees the file short
  }
}

TEST(SignalCleanup, ASignalDeletesTheRegisteredPathsRunsTheHookAndEndsTheProgram) {
  struct Case {
    const char* name;
    int signal;
    std::function<void()> before_install;
    std::function<void()> body;
    bool ended_by_signal;
    std::vector<std::string> gone, kept;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"registered and released",
       SIGUSR2,
       nothing,
       [] {
         static CleanupPath a("a");
         CleanupPath b("b");
         b.release();
         ::raise(SIGUSR2);
       },
       true,
       {"a"},
       {"b"}},
      {"moved from one holder to another",
       SIGPIPE,
       nothing,
       [] {
         static CleanupPath held;
         held = CleanupPath("a");
         ::raise(SIGPIPE);
       },
       true,
       {"a"},
       {"b"}},
      {"a signal held back waits until it is let go",
       SIGHUP,
       nothing,
       [] {
         static CleanupPath a("a");
         {
           SignalsHeld held;
           ::raise(SIGHUP);
           ::unlink("b");  // still running
         }
         ::_exit(0);  // not reached
       },
       true,
       {"a", "b"},
       {}},
      {"a signal ignored at the start stays ignored",
       SIGTERM,
       [] { ::signal(SIGTERM, SIG_IGN); },
       [] {
         static CleanupPath a("a");
         ::raise(SIGTERM);
       },
       false,
       {},
       {"a", "b"}},
      {"SIGXFSZ is ignored",
       SIGXFSZ,
       nothing,
       [] {
         static CleanupPath a("a");
         ::raise(SIGXFSZ);
       },
       false,
       {},
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("a"), "");
    write_file(dir.file("b"), "");
    const int status = in_child(dir.path(), c.before_install, c.body);
    if (c.ended_by_signal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    }
    for (const auto& f : c.gone) EXPECT_FALSE(file_exists(dir.file(f))) << c.name << " " << f;
    for (const auto& f : c.kept) EXPECT_TRUE(file_exists(dir.file(f))) << c.name << " " << f;
  }
}

// A file written over from its start is cut at what was written of it when a signal ends the
// program; once released, it is left as it stands.
TEST(SignalCleanup, ASignalCutsTheFilesWrittenOverAtWhatWasWritten) {
  struct Case {
    const char* name;
    bool released;
    std::string left;
  };
  const Case cases[] = {
      {"registered", false, "new"},
      {"released", true, "new bytes over old ones"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("side"), "old bytes over old ones");
    const bool released = c.released;
    const int status = in_child(
        dir.path(), [] {},
        [released] {
          const int fd = ::open("side", O_WRONLY);
          static CleanupCut cut(fd);
          if (::write(fd, "new", 3) != 3) ::_exit(98);
          if (released) cut.release();
          ::raise(SIGTERM);
        });
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.name;
    EXPECT_EQ(testing::read_file(dir.file("side")), c.left) << c.name;
  }
}

TEST(SignalCleanup, TheRestoreHookRunsBeforeTheEnd) {
  TempDir dir;
  const int status = in_child(
      dir.path(), [] {},
      [] {
        g_hook_file = ::open("hook", O_WRONLY | O_CREAT, 0644);
        set_signal_restore_hook(hook_writes);
        ::raise(SIGALRM);
      });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGALRM);
  EXPECT_EQ(testing::read_file(dir.file("hook")), "restored");
}

// The final move is the moment the run succeeds: a signal from then on, one held back during
// the move included, still deletes what is registered and runs the hook, and then ends the
// program with status 0. Before it, or when the move fails, the signal ends the program.
TEST(SignalCleanup, ASignalAfterTheFinalMoveEndsTheProgramWithStatusZero) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int signal;  // the signal that ends the child, or 0 when it exits
    int status;  // its exit status when it exits
  };
  const Case cases[] = {
      {"a signal that comes during the move waits for it, then ends with 0",
       [] {
         make_final_move([] {
           ::raise(SIGTERM);
           return ::rename("b", "moved") == 0;
         });
         ::_exit(9);  // not reached
       },
       0, 0},
      {"a signal after the move ends with 0",
       [] {
         make_final_move([] { return ::rename("b", "moved") == 0; });
         ::raise(SIGUSR1);
         ::_exit(9);  // not reached
       },
       0, 0},
      {"a signal before the move ends the program by the signal",
       [] {
         ::raise(SIGHUP);
         make_final_move([] { return ::rename("b", "moved") == 0; });
       },
       SIGHUP, 0},
      {"a move that fails leaves the signal its ending",
       [] {
         make_final_move([] {
           ::raise(SIGINT);
           return false;
         });
         ::_exit(9);  // not reached
       },
       SIGINT, 0},
      {"the success is asked for",
       [] {
         const bool before = run_succeeded();
         make_final_move([] { return false; });
         const bool after_failed_move = run_succeeded();
         make_final_move([] { return true; });
         ::_exit(!before && !after_failed_move && run_succeeded() ? 5 : 6);
       },
       0, 5},
      {"a process forked after the success starts without it",
       [] {
         make_final_move([] { return true; });
         const pid_t child = ::fork();
         if (child == 0) {
           ::raise(SIGTERM);
           ::_exit(0);  // not reached
         }
         int status = 0;
         ::waitpid(child, &status, 0);
         ::_exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 7 : 8);
       },
       0, 7},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("a"), "");
    write_file(dir.file("b"), "");
    const auto& body = c.body;
    const int status = in_child(
        dir.path(), [] {},
        [&body] {
          static CleanupPath a("a");
          g_hook_file = ::open("hook", O_WRONLY | O_CREAT, 0644);
          set_signal_restore_hook(hook_writes);
          body();
        });
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
    }
    if (c.status == 0) {  // ended by a signal: cleaned up and put back either way
      EXPECT_FALSE(file_exists(dir.file("a"))) << c.name;
      EXPECT_EQ(testing::read_file(dir.file("hook")), "restored") << c.name;
    }
  }
}

}  // namespace
}  // namespace qz
