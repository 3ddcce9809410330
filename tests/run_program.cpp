/*
 * Runs a program as a child process, feeds its standard input from memory and returns its standard
 * output with its exit status. The arguments and the environment are built before the fork, so the
 * child only has to connect the pipes, change folder and start the program. The parent then feeds
 * and reads in one poll loop until the output ends, and collects the status last. Standard error
 * is not redirected: it goes where the caller's goes.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qz::testing {

std::string program_path(const std::string& name) { return std::string(QZ_BIN_DIR) + "/" + name; }
std::string source_path(const std::string& relative) {
  return std::string(QZ_SOURCE_DIR) + "/" + relative;
}

std::string fault_shim_path() { return QZ_FAULT_SHIM; }

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const RunOptions& options) {
  int in_pipe[2], out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe");

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    // Inherited variables that the options set are left out here, so that each of those names
    // stands in the new environment once.
    if (!options.env.count(key)) env_strings.push_back(kv);
  }
  for (const auto& [k, v] : options.env) env_strings.push_back(k + "=" + v);
  // These pointers lead into env_strings, which must not change from here on; the same holds for
  // argv and argv_strings.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings = {options.argv0.empty() ? path : options.argv0};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  // The child closes its copies of all pipe ends after dup2; if it kept the write end of its own
  // input, it would never see the end of that input.
  if (pid == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  ProgramRun run;
  size_t fed = 0;
  bool in_open = true;
  if (options.stdin_bytes.empty()) {
    ::close(in_pipe[1]);
    in_open = false;
  }
  char buf[65536];
  for (;;) {
    // poll skips an entry whose descriptor is -1, which switches the input side off once it is
    // closed.
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {in_open ? in_pipe[1] : -1, POLLOUT, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (in_open && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n =
          ::write(in_pipe[1], options.stdin_bytes.data() + fed, options.stdin_bytes.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      // A failed write means the program no longer reads its input; that ends the feeding, not the
      // run.
      if (n <= 0 || fed == options.stdin_bytes.size()) {
        ::close(in_pipe[1]);
        in_open = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
      // The output ends when the last holder of the pipe's write end closes it, which may be a
      // process the program started.
      if (n <= 0) break;
      run.output.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(out_pipe[0]);
  // The program can end its output before it has taken all its input.
  if (in_open) ::close(in_pipe[1]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // A program ended by SIGKILL, signal 9, gives 137.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

}  // namespace qz::testing
