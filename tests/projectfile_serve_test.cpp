// End-to-end runs of `projectfile serve`: the live preview of a description, driven as a
// browser drives it, over HTTP on loopback: the page, its events, edits saved as editors save
// them (a new file renamed over the old one), a broken edit, and the signal that ends it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/temp_dir.h"
#include "run_program.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded machine; a preview that works answers in well under a second.
constexpr auto kPatience = std::chrono::seconds(30);

// Its icon lies in a folder of its own, which the preview watches while the description reads.
const std::string kDescription = R"({"hierarchy": [
  {"wbs": "1", "item_name": "Ship", "hot_key": "S", "icon_file": "pics\\SHIP"},
  {"wbs": "2", "item_name": "Quay"}]})";

// Saves a file as editors do: a new file, renamed over the old one.
void save(const std::string& path, const std::string& text) {
  write_file(path + ".new", text);
  fs::rename(path + ".new", path);
}

// A preview started in the background, its standard output and error in files.
class Preview {
 public:
  Preview(const TempDir& dir, const std::vector<std::string>& args) : dir_(dir) {
    fs::create_directories(dir.file("tmp"));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
      if (::chdir(dir.file("work").c_str()) != 0) ::_exit(127);
      const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
      if (!::freopen(out.c_str(), "w", stdout) || !::freopen(err.c_str(), "w", stderr)) {
        ::_exit(127);
      }
      std::vector<std::string> words = {program_path("projectfile")};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Preview() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::string out() const { return read_file(dir_.file("out.txt")); }
  std::string err() const { return read_file(dir_.file("err.txt")); }

  // Waits until standard output holds `text` `times` times; false when it does not in time.
  bool wait_for_output(const std::string& text, size_t times = 1) const {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      const std::string now = out();
      size_t found = 0;
      for (size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) {
        ++found;
      }
      if (found >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  int port() const {
    const std::string now = out();
    const size_t at = now.find("http://127.0.0.1:");
    return at == std::string::npos ? -1 : std::stoi(now.substr(at + 17));
  }

  // Ends it with `signal`; its status as the shell tells it.
  int end(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
};

// Reads the preview's events in a thread of its own, as a page's EventSource does.
class EventReader {
 public:
  EventReader(int port, int since) : client_("127.0.0.1", port) {
    client_.set_read_timeout(std::chrono::seconds(60));
    thread_ = std::thread([this, since] {
      client_.Get("/_qz/events?since=" + std::to_string(since),
                  [this](const char* data, size_t size) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    text_.append(data, size);
                    return !stop_;
                  });
    });
  }
  ~EventReader() {
    stop_ = true;
    client_.stop();
    thread_.join();
  }
  bool wait_for(const std::string& what) {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (text_.find(what) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string text() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::string text_;
  std::atomic<bool> stop_{false};
};

std::string page_of(int port) {
  httplib::Client client("127.0.0.1", port);
  const auto res = client.Get("/");
  return res && res->status == 200 ? res->body : "";
}

TEST(ProjectfileServe, ThePageFollowsEditsAndABrokenEditKeepsTheLastGoodPage) {
  TempDir dir;
  fs::create_directories(dir.file("work/pics"));
  write_file(dir.file("work/cafe.json"), kDescription);
  write_file(dir.file("work/pics/SHIP.PCC"), "not a picture, but there");
  Preview preview(dir, {"serve", "cafe.json", "--port", "0"});
  ASSERT_TRUE(preview.wait_for_output(" built: the page is up to date\n")) << preview.err();
  const int port = preview.port();
  ASSERT_GT(port, 0) << preview.out();
  EXPECT_EQ(preview.out().rfind("Serving cafe.json at http://127.0.0.1:" + std::to_string(port) +
                                    "/ (Ctrl-C stops)\n",
                                0),
            0u);

  const std::string first = page_of(port);
  EXPECT_NE(first.find("<plaintext hidden>"), std::string::npos);
  EXPECT_NE(first.find("label=Ship"), std::string::npos) << "the page of the description";
  EXPECT_NE(first.find("new EventSource(\"/_qz/events?since=\" + built)"), std::string::npos);

  // The page and its events, nothing else; and only under the address it was started on.
  httplib::Client client("127.0.0.1", port);
  for (const char* path : {"/etc/passwd", "/../cafe.json", "/cafe.json", "/index.htm", "/_qz/"}) {
    const auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  const auto foreign = client.Get("/", {{"Host", "attacker.example:" + std::to_string(port)}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);

  {
    EventReader events(port, 1);
    save(dir.file("work/cafe.json"),
         R"({"hierarchy": [{"wbs": "1", "item_name": "Steamer", "icon_file": "pics\\SHIP"},
                        {"wbs": "2", "item_name": "Quay"}]})");
    ASSERT_TRUE(events.wait_for("event: reload\ndata: 2\n\n")) << events.text() << preview.err();
  }
  EXPECT_NE(page_of(port).find("label=Steamer"), std::string::npos);

  {
    EventReader events(port, 2);
    save(dir.file("work/cafe.json"), R"({"hierarchy": [{"wbs": 1}]})");
    ASSERT_TRUE(
        events.wait_for("event: failed\ndata: [\"cafe.json:1:17: hierarchy item 1: wbs: "
                        "text expected, got 1\""))
        << events.text();
    EXPECT_NE(page_of(port).find("label=Steamer"), std::string::npos) << "the last good page";
    EXPECT_TRUE(
        preview.wait_for_output(" the build failed; the preview keeps the last good page\n"));
    EXPECT_NE(preview.err().find("cafe.json:1:17: hierarchy item 1: wbs: text expected, got 1\n"),
              std::string::npos)
        << preview.err();
    // Well past the quiet time of a change: a rebuild that the dropped watches (of pics/) had
    // started would have said so by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(preview.err().find("qz-serve-"), std::string::npos) << preview.err();

    save(dir.file("work/cafe.json"), kDescription);
    ASSERT_TRUE(events.wait_for("event: reload\ndata: 3\n\n")) << events.text();
  }
  EXPECT_NE(page_of(port).find("label=Ship"), std::string::npos);
  // The broken edit was built once: the watches it dropped are no change.
  const std::string said = preview.out();
  size_t failed = 0;
  for (size_t at = said.find(" the build failed"); at != std::string::npos;
       at = said.find(" the build failed", at + 1)) {
    ++failed;
  }
  EXPECT_EQ(failed, 1u) << said;

  EXPECT_EQ(preview.end(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(names_in(dir.file("tmp")), std::vector<std::string>{}) << "nothing is left behind";
}

// A page that comes while no build has worked yet waits for the first that does.
TEST(ProjectfileServe, WithoutAGoodBuildTheWaitingPageFollowsTheFirst) {
  TempDir dir;
  fs::create_directories(dir.file("work"));
  write_file(dir.file("work/cafe.json"), "{");
  Preview preview(dir, {"serve", "cafe.json", "--port=0"});
  ASSERT_TRUE(preview.wait_for_output(" the build failed; the preview keeps the last good page\n"))
      << preview.err();
  const int port = preview.port();
  EXPECT_NE(page_of(port).find("<h1>No page yet</h1>"), std::string::npos);
  EventReader events(port, 0);
  ASSERT_TRUE(events.wait_for("event: failed\n"));
  save(dir.file("work/cafe.json"), kDescription);
  ASSERT_TRUE(events.wait_for("event: reload\ndata: 1\n\n")) << events.text();
  EXPECT_EQ(preview.end(SIGINT), 128 + SIGINT);
}

TEST(ProjectfileServe, APortInUseAndANetworkAddressAreSaid) {
  TempDir dir;
  fs::create_directories(dir.file("work"));
  write_file(dir.file("work/cafe.json"), kDescription);
  Preview first(dir, {"serve", "cafe.json", "--port", "0"});
  ASSERT_TRUE(first.wait_for_output(" built: the page is up to date\n")) << first.err();
  const std::string port = std::to_string(first.port());

  TempDir other;
  fs::create_directories(other.file("work"));
  write_file(other.file("work/cafe.json"), kDescription);
  Preview second(other, {"serve", "cafe.json", "--port", port});
  EXPECT_EQ(second.wait_exit(), 2);
  EXPECT_EQ(second.err(), "projectfile: serve: port " + port +
                              " on 127.0.0.1 is in use or cannot be listened on; give another "
                              "with --port, or --port 0 for a free one\n");

  TempDir third;
  fs::create_directories(third.file("work"));
  write_file(third.file("work/cafe.json"), kDescription);
  Preview network(third, {"serve", "--host", "0.0.0.0", "--port", "0", "cafe.json"});
  ASSERT_TRUE(network.wait_for_output("Serving cafe.json at http://0.0.0.0:")) << network.err();
  EXPECT_EQ(
      network.err().rfind("projectfile: serve: warning: the preview is visible on the network "
                          "at 0.0.0.0\n",
                          0),
      0u)
      << network.err();
}

// serve reads and checks its command line in projectfile, then runs the preview's own
// program, found from projectfile's folder: a projectfile without it says so, while a command
// line that is not good is told as before, without it.
TEST(ProjectfileServe, TheCommandLineIsCheckedBeforeThePreviewProgramRuns) {
  TempDir dir;
  fs::create_directories(dir.file("bin"));
  fs::create_directories(dir.file("work"));
  fs::copy_file(program_path("projectfile"), dir.file("bin/projectfile"));
  write_file(dir.file("work/cafe.json"), kDescription);
  const auto serve = [&dir](const std::string& args) {
    RunOptions options;
    options.cwd = dir.file("work");
    return run_program("/bin/sh", {"-c", "'" + dir.file("bin/projectfile") + "' " + args + " 2>&1"},
                       options);
  };
  struct Case {
    const char* args;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"serve", 1, "projectfile: serve needs DESCRIPTION.json or BASE\n"},
      {"serve cafe.json --port 70000", 1,
       "projectfile: --port takes a number from 0 to 65535, not 70000\n"},
      {"serve cafe.json --port 0", 2, "projectfile: serve: the preview program "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = serve(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.output;
    EXPECT_EQ(run.output.rfind(c.said, 0), 0u) << c.args << ": " << run.output;
  }
  const ProgramRun missing = serve("serve cafe.json --port 0");
  EXPECT_NE(missing.output.find("/libexec/qz/projectfile-serve could not be started: No such file "
                                "or directory\n"),
            std::string::npos)
      << missing.output;
}

}  // namespace
}  // namespace qz::testing
