/*
 * Runs the whole generator in memory and makes each of its writes and closes fail in turn. A clean
 * run through LoggingFileSystem first lists the file behind every write; that list numbers the
 * failures and tells which name each error message must show. The failing runs then repeat the
 * same project. The test therefore needs the generator to write in the same order every time,
 * spawned or interactive, as the list comes from a spawned run alone.
 */
#include "generator/write_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "generator/driver.h"
#include "generator/screens_test_project.h"
#include "generator/testing/recording_display.h"
#include "generator/testing/setup_project.h"

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::MemoryFileSystem;
using testing::RecordingDisplay;

// Three spaces and two backspaces leave the cursor one space after the colon; the output must end
// with these very bytes.
constexpr char kPrompt[] = "Press any key to continue:   \b\b";

// Records, for every write, the file it went to; the close of the file named `failing_close`
// fails.
class LoggingFileSystem : public MemoryFileSystem {
 public:
  std::vector<std::string> writes;
  std::string failing_close;
  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return wrap(name, MemoryFileSystem::create(name));
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return wrap(name, MemoryFileSystem::append(name));
  }

 private:
  class File : public WriteFile {
   public:
    File(std::unique_ptr<WriteFile> inner, LoggingFileSystem& fs, std::string name)
        : inner_(std::move(inner)), fs_(fs), name_(std::move(name)) {}
    // The name is logged before the inner write, so entry n - 1 of writes belongs to the nth write
    // whatever its result.
    bool write(const void* b, size_t n) override {
      fs_.writes.push_back(name_);
      return inner_->write(b, n);
    }
    // The inner close runs even when a failure is staged; only the reported result changes. An
    // empty failing_close matches no output file.
    bool close() override { return inner_->close() && name_ != fs_.failing_close; }

   private:
    std::unique_ptr<WriteFile> inner_;
    LoggingFileSystem& fs_;
    std::string name_;
  };
  // A null file is passed on as null, so the generator still sees that the open failed.
  std::unique_ptr<WriteFile> wrap(const std::string& name, std::unique_ptr<WriteFile> f) {
    if (!f) return f;
    return std::make_unique<File>(std::move(f), *this, name);
  }
};

// A project of two screens whose items have icon pictures that cannot be found, and
// fragments that write to the main output file and the screen side file: a run writes all
// three files the generator writes, each several times.
std::map<std::string, std::string> project_files() {
  testing::ScreensProject p;
  p.item("1", "Ships", "SHIP");
  p.item("2", "Prices", "COIN");
  p.item("11", "Adler", "STEAM");
  // open() encodes the records into the three project files. It also creates P.qzs, which the copy
  // below leaves out so that a run starts without it.
  p.open();
  std::map<std::string, std::string> files;
  for (const char* f : {"P.qzh", "P.qzv", "P.qze"}) files[f] = p.fs.files[f];
  files["P.qzg"] = testing::settings_bytes(640, 480);
  for (int i = 1; i <= 19; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    std::string text = "1   fragment " + n + "\r\n";
    if (i == 2 || i == 18) text += testing::marker_line("10");
    if (i == 4) text += "2   side of the screen\r\n";
    if (i >= 7 && i <= 17) text += "1;  item\r\n2C  side\r\n";
    if (i == 6) text += "0   4\r\n";
    files["prog/qzproto.f" + n] = text;
  }
  return files;
}

struct Generation {
  // Stays -1 when run_generator returns without throwing ProgramExit, so such a run matches
  // neither expected status, 0 nor 1.
  int status = -1;
  std::string out;
  std::vector<std::string> calls;
};

Generation generate(FileSystem& fs, bool spawned) {
  RecordingDisplay display("k");  // the key the fatal pause waits for
  std::ostringstream out;
  RunContext ctx{fs, display, out, {}};
  std::vector<std::string> args = {"P"};
  if (spawned) args.push_back("/SPAWNED");
  Generation r;
  try {
    run_generator(ctx, args, "prog/generator");
  } catch (const ProgramExit& e) {
    r.status = e.status;
  }
  r.out = out.str();
  r.calls = display.calls;
  return r;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WriteCheck, EveryFailedWriteOrCloseOfARunEndsItThroughTheFatalPause) {
  const std::map<std::string, std::string> files = project_files();
  LoggingFileSystem clean;
  for (const auto& [name, bytes] : files) clean.files[name] = bytes;
  ASSERT_EQ(generate(clean, true).status, 0);
  const std::set<std::string> written(clean.writes.begin(), clean.writes.end());
  // Should the project stop reaching one of these files, the test fails here instead of quietly
  // covering fewer writes.
  ASSERT_EQ(written, (std::set<std::string>{"P.ERR", "P.qzs", "P.qzt"}));

  struct Failure {
    size_t write;        // the write that fails, counting from 1; 0 for none
    std::string closed;  // the file whose close fails
  };
  std::vector<Failure> failures;
  // Each write and each closed file gives one failure: 12 logged writes would make 12 + 3 = 15,
  // and both modes together 30 runs.
  for (size_t n = 1; n <= clean.writes.size(); ++n) failures.push_back({n, ""});
  for (const std::string& f : written) failures.push_back({0, f});

  for (const bool spawned : {true, false}) {
    for (const Failure& f : failures) {
      const std::string failed = f.write ? clean.writes[f.write - 1] : f.closed;
      const std::string name = std::string(spawned ? "spawned" : "interactive") +
                               (f.write ? ", write " + std::to_string(f.write) : ", close ") +
                               f.closed;
      LoggingFileSystem memory;
      for (const auto& [file, bytes] : files) memory.files[file] = bytes;
      memory.failing_close = f.closed;
      FailingWriteFileSystem failing(memory, f.write);
      const Generation r = generate(failing, spawned);
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_TRUE(ends_with(r.out, "Error writing " + failed + "\n\n" + kPrompt))
          << name << ": " << r.out;
      // The key was waited for; an interactive run finishes through the display service.
      if (!spawned) {
        // With fewer than two calls size() - 2 would wrap around, so the assertion stops the test
        // first.
        ASSERT_GE(r.calls.size(), 2u) << name;
        EXPECT_EQ(r.calls[r.calls.size() - 2], "02") << name;
        EXPECT_EQ(r.calls.back(), "09 status=1") << name;
      }
      // The project's files are only read.
      for (const char* input : {"P.qzh", "P.qzv", "P.qzg", "P.qze"}) {
        EXPECT_EQ(memory.files[input], files.at(input)) << name << " " << input;
      }
    }
  }
}

}  // namespace
}  // namespace qz
