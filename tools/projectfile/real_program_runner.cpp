#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/signal_cleanup.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/program_runner.h"

extern char** environ;

namespace qz::projectfile {
namespace {

// What a program prints is kept up to this size; the rest is read and dropped.
constexpr size_t kMaxOutput = 1 << 20;

class PosixProgramRunner : public ProgramRunner {
 public:
  ProgramRun run(const std::string& program, const std::vector<std::string>& argv,
                 const std::string& folder) override {
    ProgramRun result;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = 0;
    {
      // A signal that comes while the program starts waits until the handler knows it, so
      // that it is passed on: the program never runs on after projectfile was told to end.
      const SignalsHeld held;
      spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
      if (spawned == 0) BuildInterrupts::set_child(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
      ::close(pipe_fds[0]);
      return result;
    }
    result.started = true;

    char buf[1 << 14];
    for (;;) {
      const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const size_t room = kMaxOutput - std::min(kMaxOutput, result.output.size());
      result.output.append(buf, std::min(room, static_cast<size_t>(n)));
    }
    ::close(pipe_fds[0]);
    // The handler stops passing signals on before the program is reaped: once reaped, its
    // process number may be another program's.
    siginfo_t ended = {};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0) {
      if (errno != EINTR) break;
    }
    BuildInterrupts::set_child(0);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0) {
      if (errno != EINTR) return result;
    }
    if (WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
      result.signal = WTERMSIG(wait_status);
    }
    return result;
  }
};

}  // namespace

std::string own_program_folder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

bool ProgramRunner::can_run(const std::string& program) {
  return ::access(program.c_str(), X_OK) == 0;
}

ProgramRunner& real_program_runner() {
  static PosixProgramRunner runner;
  return runner;
}

}  // namespace qz::projectfile
