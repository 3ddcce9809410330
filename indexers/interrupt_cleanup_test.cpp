/*
 * Checks with real files and real signals which files survive when a builder is interrupted. A
 * signal that is not ignored ends the process, so in_child forks, installs the handler and runs a
 * body there, while the parent reads the wait status and looks at what is left in the folder. The
 * last test stays in one process and reads the registered paths through cleanup_paths instead of
 * raising a signal.
 */
#include "indexers/interrupt_cleanup.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "common/testing/memory_file_system.h"
#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::ScopedChdir;
using testing::TempDir;
using testing::write_file;

// Runs `body` in a child process in `dir` and returns its wait status; a child that returns
// from the body exits with status 0. With `fail_at`, the disk below fails from that write on.
int in_child(const std::string& dir, const std::function<void(FileSystem&)>& body,
             bool ignore_sigterm = false, size_t fail_at = 0) {
  // The child changes folder and signal handling for itself only, so the test process keeps its
  // own.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(99);
    // Set before the handler is installed, which has to find the signal already ignored to leave
    // it so.
    if (ignore_sigterm) ::signal(SIGTERM, SIG_IGN);
    install_signal_cleanup();
    testing::FailingWriteFileSystem disk(real_file_system(), fail_at);
    InterruptCleanupFileSystem fs(disk);
    // After the body, _exit ends the child at once, so it does not go on to run the remaining
    // tests.
    body(fs);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

void write_text(WriteFile& file, const std::string& text) { file.write(text.data(), text.size()); }

// How many files of the folder have a name that matches the pattern.
int matching(const std::string& dir, const std::string& pattern) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (::fnmatch(pattern.c_str(), e.path().filename().c_str(), 0) == 0) ++n;
  }
  return n;
}

// Each child must die of its own signal: a body that returned would exit with status 0 and fail
// the WIFSIGNALED check.
TEST(InterruptCleanup, ASignalDeletesTheFileBeingWrittenOnly) {
  struct Case {
    const char* name;
    int signal;
    std::function<void(FileSystem&)> body;
    std::vector<std::string> gone;  // files the interrupt deleted
    std::vector<std::string> kept;  // files that stay, whole
  };
  const Case cases[] = {
      {"index file being written, SIGTERM",
       SIGTERM,
       [](FileSystem& fs) {
         auto f = fs.create("P.qze");
         write_text(*f, "cut");
         ::raise(SIGTERM);
       },
       {"P.qze"},
       {}},
      {"index file being written, SIGINT",
       SIGINT,
       [](FileSystem& fs) {
         auto f = fs.create("P.qze");
         write_text(*f, "cut");
         ::raise(SIGINT);
       },
       {"P.qze"},
       {}},
      {"index file closed whole before the signal",
       SIGTERM,
       [](FileSystem& fs) {
         auto f = fs.create("P.qze");
         write_text(*f, "whole");
         f->close();
         ::raise(SIGTERM);
       },
       {},
       {"P.qze"}},
      {"temporary run being written; the whole run before it stays",
       SIGINT,
       [](FileSystem& fs) {
         auto a = fs.create_new("qz000001");
         write_text(*a, "whole");
         // A successful close drops the path from the registry, so at the signal only qza00001 is
         // still registered.
         a->close();
         auto b = fs.create_new("qza00001");
         write_text(*b, "cut");
         ::raise(SIGINT);
       },
       {"qza00001"},
       {"qz000001"}},
      {"index file replaced: the new one being written goes, the old one stays",
       SIGUSR1,
       [](FileSystem& fs) {
         write_file("P.qze", "old");
         // This layer does not watch a replacing file. The new bytes go to a file named P.qze~
         // plus an ending, which the file layer deletes, and P.qze keeps the old ones.
         auto f = fs.replace("P.qze");
         write_text(*f, "cut");
         ::raise(SIGUSR1);
       },
       {"P.qze~*"},
       {"P.qze"}},
      {"index file moved into place before the signal",
       SIGALRM,
       [](FileSystem& fs) {
         auto f = fs.replace("P.qze");
         write_text(*f, "whole");
         f->commit();
         ::raise(SIGALRM);
       },
       {"P.qze~*"},
       {"P.qze"}},
      {"temporary run made under its exact name being written",
       SIGTERM,
       [](FileSystem& fs) {
         auto f = fs.create_new_exact("qz000001");
         write_text(*f, "cut");
         ::raise(SIGTERM);
       },
       {"qz000001"},
       {}},
      {"the run before, closed whole, stays while the next one goes",
       SIGTERM,
       [](FileSystem& fs) {
         auto a = fs.create_new_exact("qz000001");
         write_text(*a, "whole");
         a->close();
         auto b = fs.create_new_exact("qza00001");
         write_text(*b, "cut");
         // Destroying the writer closes it a second time, which must not disturb the registration
         // of the file still being written.
         a.reset();
         ::raise(SIGTERM);
       },
       {"qza00001"},
       {"qz000001"}},
      {"a real-time signal",
       SIGRTMIN + 3,
       [](FileSystem& fs) {
         auto f = fs.create_new("qz000001");
         write_text(*f, "cut");
         ::raise(SIGRTMIN + 3);
       },
       {"qz000001"},
       {}},
      {"a file removed after a write error is not looked for",
       SIGHUP,
       [](FileSystem& fs) {
         auto f = fs.create("P.qze");
         write_text(*f, "cut");
         f->close();
         // From here on the path is not registered, so the signal must leave a later file of the
         // same name alone.
         fs.remove("P.qze");
         write_file("P.qze", "whole");  // made by someone else afterwards
         ::raise(SIGHUP);
       },
       {},
       {"P.qze"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const int status = in_child(dir.path(), c.body);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    // The names are matched as patterns because the ending of a replacing file's temporary name is
    // not known here.
    for (const std::string& f : c.gone) EXPECT_EQ(matching(dir.path(), f), 0) << c.name << f;
    for (const std::string& f : c.kept) EXPECT_TRUE(file_exists(dir.file(f))) << c.name << f;
  }
}

// With fail_at 1 the first write already fails. The close then returns false, so the path stays
// registered and the signal deletes the file.
TEST(InterruptCleanup, AFileThatCouldNotBeWrittenWholeStaysPartialUntilRemoved) {
  TempDir dir;
  const int status = in_child(
      dir.path(),
      [](FileSystem& fs) {
        auto f = fs.create("P.qze");
        write_text(*f, "cut");
        f->close();  // fails: the disk is full
        ::raise(SIGTERM);
      },
      false, 1);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(file_exists(dir.file("P.qze")));
}

// The folder on disk is Sub, but the name says sub. Registering sub/P.qze as spelled would make
// the deletion miss the file, so the path has to come from a lookup after the creation.
TEST(InterruptCleanup, TheFileIsFoundByItsDosName) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("Sub"));
  const int status = in_child(dir.path(), [](FileSystem& fs) {
    auto f = fs.create("sub\\P.qze");
    write_text(*f, "cut");
    ::raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(file_exists(dir.file("Sub/P.qze")));
}

// With SIGTERM ignored, raise returns and the body goes on to close the file. The half-written
// file must not be deleted at that moment.
TEST(InterruptCleanup, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  const int status = in_child(
      dir.path(),
      [](FileSystem& fs) {
        auto f = fs.create("P.qze");
        write_text(*f, "still written");
        ::raise(SIGTERM);
        f->close();
      },
      true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir.file("P.qze")), "still written");
}

TEST(InterruptCleanup, TellsTheFileBeingWritten) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  using Paths = std::vector<std::string>;
  // Declared before the writers so that it outlives them: a watched writer refers back to it when
  // it is destroyed.
  InterruptCleanupFileSystem fs(real_file_system());
  EXPECT_EQ(cleanup_paths(), Paths{});
  auto f = fs.create_new("qz000002");
  EXPECT_EQ(cleanup_paths(), Paths{"qz000002"});
  f->close();
  EXPECT_EQ(cleanup_paths(), Paths{});
  auto g = fs.append("qz000002");  // appending never makes a file partial
  EXPECT_EQ(cleanup_paths(), Paths{});
  auto h = fs.create_new("qz000003");
  // The writer is still open here, so it is the removal alone that ends the registration.
  fs.remove("qz000003");
  EXPECT_EQ(cleanup_paths(), Paths{});
  // Removing another file leaves the file being written registered; removing it by another
  // spelling, which the DOS lookup leads to it by, does not.
  auto k = fs.create_new_exact("qz000004");
  write_file("qza00004", "other");
  fs.remove("qza00004");
  EXPECT_EQ(cleanup_paths(), Paths{"qz000004"});
  // This spelling equals no registered path but differs from one only in letter case, so
  // find_partial asks the DOS lookup, which leads to qz000004.
  fs.remove("QZ000004");
  EXPECT_EQ(cleanup_paths(), Paths{});
  EXPECT_FALSE(file_exists("qz000004"));
}

}  // namespace
}  // namespace qz
