#include "tools/projectfile/serve_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "common/dos_name.h"
#include "common/project_files.h"
#include "common/signal_cleanup.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/preview_server.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {
namespace {

namespace stdfs = std::filesystem;

// How long the folders must stay quiet after a change before the rebuild starts: an editor's
// save is several events, a copy of many files more.
constexpr int kQuietMilliseconds = 150;

// The signal that ends the preview, written by the handler to a pipe the main loop watches.
int g_signal_pipe[2] = {-1, -1};

extern "C" void on_serve_signal(int signal) {
  const int saved_errno = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (::write(g_signal_pipe[1], &number, 1) < 0) {
    // the pipe is full: a signal is already waiting
  }
  errno = saved_errno;
}

// Catches the terminating signals (those not ignored at the start) for the main loop. A build
// puts its own handler in place while it runs, and this one back when it ends.
void catch_signals() {
  if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  for (const int signal : terminating_signals()) {
    struct sigaction now;
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction catcher = {};
    catcher.sa_handler = on_serve_signal;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = SA_RESTART;
    ::sigaction(signal, &catcher, nullptr);
  }
}

std::string now_text() {
  const std::time_t t = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&t));
  return text;
}

// A fresh name for the private folder the page is built into, in the temporary folder.
std::string private_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = base + "/qz-serve-";
  for (const unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

}  // namespace

std::set<std::string> folders_to_watch(const ServeRequest& request, FileSystem& fs) {
  std::set<std::string> folders;
  const auto add = [&folders, &fs](const stdfs::path& folder) {
    if (folder.empty()) return;
    const std::string real = fs.full_path(folder.string());
    if (fs.standing(real, true) == Standing::kFolder) folders.insert(real);
  };
  const stdfs::path source(request.build.source);
  const stdfs::path folder = source.has_parent_path() ? source.parent_path() : stdfs::path(".");
  add(folder);
  if (!request.build.templates.empty()) add(request.build.templates);
  ProjectDescription project;
  std::string text;
  if (is_description_name(request.build.source)) {
    if (read_whole_file(fs, request.build.source, kMaxDescriptionBytes, text) != WholeFile::kRead) {
      return folders;
    }
    ParsedDescription parsed = parse_description(text);
    if (!parsed.errors.empty()) return folders;
    project = std::move(parsed.description);
  } else {
    LoadedProject loaded;
    std::string error;
    if (!load_project(fs, request.build.source, loaded, error)) return folders;
    project = std::move(loaded.description);
  }
  for (const ShownFile& f : shown_files(project)) {
    const std::string name = dos_to_posix(name_from_folder(folder.string(), f.name));
    const auto found = find_dos_file(name_from_folder(folder.string(), f.name));
    add(stdfs::path(found ? *found : name).parent_path());
  }
  return folders;
}

namespace {

class Preview {
 public:
  Preview(const ServeRequest& request, FileSystem& fs, FileReplacer& replacer,
          ProgramRunner& runner, std::ostream& out, std::ostream& err)
      : request_(request), fs_(fs), replacer_(replacer), runner_(runner), out_(out), err_(err) {}

  ~Preview() {
    if (inotify_ >= 0) ::close(inotify_);
  }

  int run() {
    catch_signals();
    std::string error;
    const int port = server_.start(request_.host, request_.port, error);
    if (port < 0) {
      err_ << "projectfile: serve: " << error
           << "; give another with --port, or --port 0 for a free one\n";
      err_.flush();
      return projectfile_exit::kBadData;
    }
    if (request_.host != "127.0.0.1" && request_.host != "localhost" && request_.host != "::1") {
      err_ << "projectfile: serve: warning: the preview is visible on the network at "
           << request_.host << "\n";
    }
    const std::string shown_host =
        request_.host.find(':') != std::string::npos ? "[" + request_.host + "]" : request_.host;
    out_ << "Serving " << request_.build.source << " at http://" << shown_host << ":" << port
         << "/ (Ctrl-C stops)\n";
    out_.flush();
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      err_ << "projectfile: serve: can't watch the folders: " << std::strerror(errno) << "\n";
      err_.flush();
      server_.stop();
      return projectfile_exit::kBadData;
    }
    rebuild();
    const int signal = watch_until_signal();
    server_.stop();
    BuildInterrupts::end_by(signal);
  }

 private:
  // Builds the page into the private folder and publishes it, or the messages of the failure.
  void rebuild() {
    BuildRequest build = request_.build;
    build.outdir = private_folder();
    build.marks_success = false;
    std::ostringstream steps, messages;
    const int status = build_application(build, fs_, replacer_, runner_, steps, messages);
    std::string page;
    const std::string page_file = build.outdir + "/index.html";
    const bool read = status == projectfile_exit::kDone &&
                      read_whole_file(fs_, page_file, kAnySize, page) == WholeFile::kRead;
    fs_.remove_file(page_file);
    fs_.remove_folder(build.outdir);
    // What the build said, but for the words about the preview's own folder.
    std::string said;
    std::istringstream told(messages.str());
    for (std::string line; std::getline(told, line);) {
      if (line.find(build.outdir) == std::string::npos) said += line + "\n";
    }
    err_ << said;
    if (read) {
      server_.publish_page(page);
      out_ << now_text() << " built: the page is up to date\n";
    } else {
      std::vector<std::string> lines;
      std::istringstream in(said.empty() ? "projectfile: serve: the page could not be read\n"
                                         : said);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      server_.publish_failure(lines);
      out_ << now_text() << " the build failed; the preview keeps the last good page\n";
    }
    out_.flush();
    err_.flush();
    watch(folders_to_watch(request_, fs_));
  }

  // Watches exactly these folders from now on.
  void watch(const std::set<std::string>& folders) {
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (folders.count(it->second) == 0) {
        ::inotify_rm_watch(inotify_, it->first);
        it = watches_.erase(it);
      } else {
        ++it;
      }
    }
    for (const std::string& folder : folders) {
      bool watched = false;
      for (const auto& [wd, name] : watches_) watched = watched || name == folder;
      if (watched) continue;
      const int wd =
          ::inotify_add_watch(inotify_, folder.c_str(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
      if (wd >= 0) watches_[wd] = folder;
    }
  }

  // Whether the events waiting on the watch are changes of the project (not of the build's own
  // folders in the temporary folder, should it be watched).
  bool drain_changes() {
    bool changed = false;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? event->name : "";
        // A watch this program removed says so (IN_IGNORED): that is no change of the project.
        const bool ours = (event->mask & IN_IGNORED) != 0 || name.rfind("qz-build-", 0) == 0 ||
                          name.rfind("qz-serve-", 0) == 0;
        if (!ours) changed = true;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
    return changed;
  }

  // Rebuilds after each change, once the folders are quiet; returns the signal that ends it.
  int watch_until_signal() {
    using Clock = std::chrono::steady_clock;
    bool pending = false;
    Clock::time_point due;
    for (;;) {
      struct pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
      int timeout = -1;
      if (pending) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        timeout = left < 0 ? 0 : static_cast<int>(left);
      }
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return SIGTERM;
      if (fds[0].revents & POLLIN) {
        unsigned char number = 0;
        if (::read(g_signal_pipe[0], &number, 1) == 1) return number;
      }
      if ((fds[1].revents & POLLIN) && drain_changes()) {
        pending = true;
        due = Clock::now() + std::chrono::milliseconds(kQuietMilliseconds);
      }
      if (pending && Clock::now() >= due) {
        pending = false;
        rebuild();
      }
    }
  }

  const ServeRequest& request_;
  FileSystem& fs_;
  FileReplacer& replacer_;
  ProgramRunner& runner_;
  std::ostream& out_;
  std::ostream& err_;
  PreviewServer server_;
  int inotify_ = -1;
  std::map<int, std::string> watches_;  // watch descriptor: folder
};

}  // namespace

int serve_preview(const ServeRequest& request, FileSystem& fs, FileReplacer& replacer,
                  ProgramRunner& runner, std::ostream& out, std::ostream& err) {
  return Preview(request, fs, replacer, runner, out, err).run();
}

}  // namespace qz::projectfile
