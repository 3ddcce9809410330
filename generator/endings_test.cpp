/*
 * Runs each ending against an in-memory file system and a recording display, then compares the
 * exit status, the printed text and the exact order of display calls. Most tests start from
 * AfterSetup, which carries a project through its set-up and clears the display trace, so that
 * what is recorded belongs to the ending alone. status_of turns a returned status and a thrown
 * ProgramExit into one number. The last test runs the whole generator once without faults to learn
 * which writes it makes, then repeats the run with one write or one close failing each time.
 */
#include "generator/endings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "common/text_file.h"
#include "generator/driver.h"
#include "generator/setup.h"
#include "generator/testing/recording_display.h"
#include "generator/testing/screens_test_project.h"
#include "generator/testing/setup_project.h"

namespace qz {
namespace {

using testing::settings_bytes;
using testing::SetupProject;
using Lines = std::vector<std::string>;

// Spelled out rather than taken from kPausePrompt, so that a change to the prompt fails these
// tests. The two backspaces leave the cursor two columns back, inside the three trailing blanks.
const char kPrompt[] = "Press any key to continue:   \b\b";

// The status an ending ends the run with: the one it returns (the end of run) or the one it
// unwinds with.
template <typename Ending>
int status_of(Ending ending) {
  try {
    // Chosen at compile time: for a void ending the return statement is discarded, since it would
    // not compile in a function that returns int. For an int ending the call below is never
    // reached.
    if constexpr (std::is_same_v<decltype(ending()), int>) return ending();
    ending();
  } catch (const ProgramExit& e) {
    return e.status;
  }
  // Reached only when a void ending comes back instead of throwing. The -1 equals none of the
  // statuses expected here, so the caller's comparison fails as well.
  ADD_FAILURE() << "the ending returned";
  return -1;
}

// A project after its set-up, with the display trace of the set-up cleared.
struct AfterSetup : SetupProject {
  explicit AfterSetup(bool spawned = false, std::string keys = "", int16_t height_px = 480)
      : SetupProject(spawned, std::move(keys)) {
    // Must come before the set-up: the screen height given here decides the row on which the
    // damaged-files alert is later expected.
    fs.files["P.qzg"] = settings_bytes(640, height_px);
    set_up_generation(ctx);
    display.calls.clear();
  }
};

TEST(EndOfRun, ClosesTheFilesAndFinishesWithStatus0) {
  AfterSetup p;
  // The writer is a temporary and is gone at the end of this statement, before end_run moves the
  // file into place.
  TextWriter(*p.state().output.main_output).write_line("last line");
  EXPECT_EQ(status_of([&] { return end_run(p.ctx); }), 0);
  EXPECT_EQ(p.calls(), Lines{"09 status=0"});
  EXPECT_EQ(p.fs.closed, Lines{"P.qzs"});
  EXPECT_EQ(p.fs.files["P.qzs"], "last line\r\n");
  EXPECT_EQ(p.state().files.viewable_file, nullptr);
  EXPECT_EQ(p.state().files.hierarchy_file, nullptr);
  EXPECT_NE(p.state().files.index_file, nullptr) << "the index file stays open";
  EXPECT_EQ(p.state().progress.save_buffer, nullptr) << "released before 09h";
  EXPECT_EQ(p.out.str(), "");
}

TEST(EndOfRun, SpawnedRunEndsWithStatus0AndCallsNothing) {
  // end_run returns before it releases the progress window or calls finish, hence the empty trace.
  // The main output has been moved into place by then, as in an interactive run.
  AfterSetup p(true);
  EXPECT_EQ(status_of([&] { return end_run(p.ctx); }), 0);
  EXPECT_EQ(p.calls(), Lines{});
  EXPECT_EQ(p.fs.closed, Lines{"P.qzs"});
}

TEST(InternalError, ClosesTheRunsFilesPrintsTheMessageAndEndsWithStatus1) {
  for (bool spawned : {false, true}) {
    AfterSetup p(spawned);
    p.state().output.side_file_path = "P.qzt";
    // Opened by hand so that the clean-up has a side file to close. It is dropped before the main
    // output, which gives the order P.qzt, P.qzs expected below.
    p.state().output.side_file = p.fs.create("P.qzt");
    EXPECT_EQ(end_after_internal_error(p.ctx, "vector::at"), 1) << spawned;
    EXPECT_EQ(p.out.str(), "Internal error: vector::at\n\n") << spawned;
    EXPECT_EQ(p.calls(), Lines{}) << "the display was put back outside the service";
    EXPECT_EQ(p.fs.closed, (Lines{"P.qzt", "P.qzs"})) << spawned;
    EXPECT_EQ(p.state().output.main_output, nullptr) << spawned;
    EXPECT_EQ(p.state().files.index_file, nullptr) << spawned;
    EXPECT_EQ(p.state().progress.save_buffer, nullptr) << spawned;
  }
}

TEST(EndOfRun, MainOutputThatCannotBeWrittenEntersTheFatalPause) {
  for (bool spawned : {false, true}) {
    testing::MemoryFileSystem memory;
    testing::FailingWriteFileSystem failing(memory, 1);
    testing::RecordingDisplay display;
    std::ostringstream out;
    RunContext ctx{failing, display, out, {}};
    ctx.state.run.spawned_flag = spawned;
    ctx.state.output.main_output_name = "P.qzs";
    ctx.state.output.main_output = failing.create("P.qzs");
    // The failed result is ignored on purpose: the error has to surface later, when end_run tries
    // to put the file in place and passes the outcome to check_written.
    ctx.state.output.main_output->write("x", 1);
    EXPECT_EQ(status_of([&] { return end_run(ctx); }), 1);
    EXPECT_EQ(out.str(), std::string("Error writing P.qzs\n\n") + kPrompt);
    // Even a spawned run waits for the key (02). It then throws at once, without the 09h call that
    // an interactive run makes.
    EXPECT_EQ(display.calls, spawned ? Lines{"02"} : (Lines{"02", "09 status=1"}));
  }
}

TEST(FatalPause, PromptsWaitsForAKeyAndEnds) {
  struct Case {
    bool spawned;
    Lines calls;
  };
  const Case cases[] = {{false, {"02", "09 status=1"}}, {true, {"02"}}};
  for (const Case& c : cases) {
    AfterSetup p(c.spawned, "k");
    EXPECT_EQ(status_of([&] { enter_fatal_pause(p.ctx.endings()); }), 1);
    EXPECT_EQ(p.out.str(), kPrompt) << c.spawned;
    EXPECT_EQ(p.calls(), c.calls) << c.spawned;
    EXPECT_EQ(p.display.script.keys_taken, 1u) << "one key is taken";
    // In the spawned case enter_fatal_pause throws before its release step, so there the null
    // pointer has to come from the set-up having made no save buffer.
    EXPECT_EQ(p.state().progress.save_buffer, nullptr);
  }
}

TEST(WriteCheck, FailedWriteEntersTheFatalPause) {
  AfterSetup p;
  // A successful write must simply return; if it threw, the test would end here.
  check_written(p.ctx.endings(), true, "P.qzs");
  EXPECT_EQ(p.out.str(), "");
  EXPECT_EQ(status_of([&] { check_written(p.ctx.endings(), false, "P.qzs"); }), 1);
  EXPECT_EQ(p.out.str(), std::string("Error writing P.qzs\n\n") + kPrompt);
  EXPECT_EQ(p.calls(), (Lines{"02", "09 status=1"}));
}

// The alert's calls up to its wait, for a screen whose alert window's top row is t.
Lines alert_calls(int t, const std::string& base) {
  const std::string row1 = std::to_string(t + 1);
  const int n = static_cast<int>(base.size());
  return {
      "1D BH=1 BL=1 CX=38 DX=6",
      "1F BH=" + std::to_string(t) + " BL=0 CX=80 DX=7",
      "47 BH=" + row1 +
          " BL=11 DH=0 text=Your Viewable Item (            ) and Hierarchy (            ) have",
      "47 BH=" + row1 + " BL=31 DH=0 text=" + base,
      "47 BH=" + row1 + " BL=" + std::to_string(31 + n) + " DH=0 text=.qzv",
      "47 BH=" + row1 + " BL=60 DH=0 text=" + base,
      "47 BH=" + row1 + " BL=" + std::to_string(60 + n) + " DH=0 text=.qzh",
      "47 BH=" + std::to_string(t + 3) +
          " BL=11 DH=0 text=become currupted.  Restore these files from your most recent "
          "backup",
      "47 BH=" + std::to_string(t + 5) +
          " BL=11 DH=0 text=                    (Press ESCAPE to continue.)",
      "79",
      "77",
      "C2 BH=23 BL=70 DL=0 AL=8 text= ESCAPE "};
}

// DH and DL repeat the row and column of the button defined by C2, 23 and 70.
const char kWait[] = "1E DH=23 DL=70 BH=1 BL=1 AL=1 CH=1 CL=1 SI=2 DI=10";

TEST(DamagedFilesAlert, ShowsTheAlertAndWaitsForEscape) {
  struct Case {
    const char* name;
    int16_t height_px;
    std::string keys;
    int top;
    int waits;
  };
  // Each key costs one wait: "a", CR, 01h, blank and ESCAPE make five. With "ab" the third wait
  // meets the end of the keys, which finishes the alert just as ESCAPE does.
  const Case cases[] = {
      {"640 x 480, ESCAPE at once", 480, "\x1b", 26, 1},
      {"640 x 350", 350, "\x1b", 18, 1},
      {"other keys leave the alert on the screen", 480, "a\r\x01 \x1b", 26, 5},
      {"end of the keys", 480, "ab", 26, 3},
  };
  for (const Case& c : cases) {
    AfterSetup p(false, c.keys, c.height_px);
    EXPECT_EQ(status_of([&] { raise_damaged_files_alert(p.ctx.endings()); }), 2) << c.name;
    Lines expected = alert_calls(c.top, "P");
    // The status is asked after every wait, the finishing one included, so the calls come in
    // pairs.
    for (int i = 0; i < c.waits; ++i) {
      expected.push_back(kWait);
      expected.push_back("6A");
    }
    expected.push_back("09 status=2");
    EXPECT_EQ(p.calls(), expected) << c.name;
    EXPECT_EQ(p.out.str(), "") << c.name;
    EXPECT_EQ(p.state().progress.save_buffer, nullptr) << c.name;
  }
}

TEST(DamagedFilesAlert, StatusOperationDecidesWhenItAnswers) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<ButtonStatus> statuses;
    int waits;
  };
  // BH = 1 lets BL overrule the key. In the second case the first ESCAPE is cancelled by BL = 0;
  // the single scripted status is then used up and the second ESCAPE ends the alert, giving two
  // waits. With BH = 0 the BL of 1 is ignored, so "a" goes on and ESCAPE finishes.
  const Case cases[] = {
      {"BH 1 BL 1 finishes without ESCAPE", "ab", {{1, 1}}, 1},
      {"BH 1 BL 0 goes on after ESCAPE", "\x1b\x1b", {{1, 0}}, 2},
      {"BH 0 leaves the answer of 1Eh", "a\x1b", {{0, 1}, {0, 1}}, 2},
  };
  for (const Case& c : cases) {
    AfterSetup p(false, c.keys);
    p.display.script.statuses.assign(c.statuses.begin(), c.statuses.end());
    EXPECT_EQ(status_of([&] { raise_damaged_files_alert(p.ctx.endings()); }), 2) << c.name;
    size_t waits = 0;
    for (const std::string& line : p.calls()) waits += line == kWait;
    EXPECT_EQ(waits, static_cast<size_t>(c.waits)) << c.name;
  }
}

TEST(DamagedFilesAlert, LongBaseNameCoversTheTextAfterItsField) {
  AfterSetup p(false, "\x1b");
  // Changed after the set-up, which still ran with "P"; the alert reads the name through a
  // reference to these options. At 18 characters it puts .qzv at column 49, beyond the closing
  // parenthesis at 43, and nothing is cut off.
  p.state().run.project_base_name = "projects/LONGNAME1";
  status_of([&] { raise_damaged_files_alert(p.ctx.endings()); });
  Lines expected = alert_calls(26, "projects/LONGNAME1");
  // Compares just the drawing calls; the wait, the status query and 09 that follow are left out.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(p.calls()[i], expected[i]) << i;
}

TEST(DamagedFilesAlert, SpawnedRunEndsWithStatus2AndShowsNothing) {
  AfterSetup p(true, "\x1b");
  EXPECT_EQ(status_of([&] { raise_damaged_files_alert(p.ctx.endings()); }), 2);
  EXPECT_EQ(p.calls(), Lines{});
  EXPECT_EQ(p.out.str(), "");
}

// Every write to an output file is checked.

using testing::FailingWriteFileSystem;
using testing::MemoryFileSystem;
using testing::RecordingDisplay;

// Records, for every write, the file it went to; the close of the file named `failing_close`
// fails.
class LoggingFileSystem : public MemoryFileSystem {
 public:
  // Kept in the order of the writes, because the last test looks up the file of write n at index n
  // - 1.
  std::vector<std::string> writes;
  std::string failing_close;
  std::unique_ptr<WriteFile> create(const std::string& name) override {
    return wrap(name, MemoryFileSystem::create(name));
  }
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    return wrap(name, MemoryFileSystem::replace(name));
  }
  std::unique_ptr<WriteFile> append(const std::string& name) override {
    return wrap(name, MemoryFileSystem::append(name));
  }

 private:
  class File : public WriteFile {
   public:
    File(std::unique_ptr<WriteFile> inner, LoggingFileSystem& fs, std::string name)
        : inner_(std::move(inner)), fs_(fs), name_(std::move(name)) {}
    bool write(const void* b, size_t n) override {
      fs_.writes.push_back(name_);
      return inner_->write(b, n);
    }
    // The inner file is closed first, so a simulated failure still leaves it really closed.
    bool close() override { return inner_->close() && name_ != fs_.failing_close; }
    // Goes through this class's own close, so that a failing close also keeps the file from being
    // moved into place.
    bool commit() override { return close() && inner_->commit(); }

   private:
    std::unique_ptr<WriteFile> inner_;
    // A reference, so the file system must outlive the files it hands out.
    LoggingFileSystem& fs_;
    std::string name_;
  };
  std::unique_ptr<WriteFile> wrap(const std::string& name, std::unique_ptr<WriteFile> f) {
    // A file that could not be opened stays null, so the generator sees the same failure as
    // without the wrapper.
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
  p.open();
  std::map<std::string, std::string> files;
  for (const char* f : {"P.qzh", "P.qzv", "P.qze"}) files[f] = p.fs.files[f];
  files["P.qzg"] = testing::settings_bytes(640, 480);
  for (int i = 1; i <= 19; ++i) {
    // Padded to two digits to match names such as qzproto.f01: 5 gives "05", 12 stays "12". The
    // prog/ directory is that of the program path generate() passes.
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
  // A normal end returns its status, while the fatal pause unwinds with ProgramExit; both land in
  // the same field.
  try {
    r.status = run_generator(ctx, args, "prog/generator");
  } catch (const ProgramExit& e) {
    r.status = e.status;
  }
  r.out = out.str();
  r.calls = display.calls;
  return r;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first, since the unsigned subtraction would wrap around for a text shorter
  // than its expected end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WriteCheck, EveryFailedWriteOrCloseOfARunEndsItThroughTheFatalPause) {
  const std::map<std::string, std::string> files = project_files();
  LoggingFileSystem clean;
  for (const auto& [name, bytes] : files) clean.files[name] = bytes;
  ASSERT_EQ(generate(clean, true).status, 0);
  const std::set<std::string> written(clean.writes.begin(), clean.writes.end());
  // Guards the coverage: if the project stopped producing one of these files, its failures would
  // silently drop out of the list below.
  ASSERT_EQ(written, (std::set<std::string>{"P.ERR", "P.qzs", "P.qzt"}));

  struct Failure {
    size_t write;        // the write that fails, counting from 1; 0 for none
    std::string closed;  // the file whose close fails
  };
  std::vector<Failure> failures;
  // One failure per write plus one per file closed: a clean run of 40 writes to three files would
  // give 43 failures, each tried in both modes.
  for (size_t n = 1; n <= clean.writes.size(); ++n) failures.push_back({n, ""});
  for (const std::string& f : written) failures.push_back({0, f});

  for (const bool spawned : {true, false}) {
    for (const Failure& f : failures) {
      const std::string failed = f.write ? clean.writes[f.write - 1] : f.closed;
      const std::string name = std::string(spawned ? "spawned" : "interactive") +
                               (f.write ? ", write " + std::to_string(f.write) : ", close ") +
                               f.closed;
      LoggingFileSystem memory;
      // Every run gets fresh copies, so that output left by one failure cannot affect the next.
      for (const auto& [file, bytes] : files) memory.files[file] = bytes;
      memory.failing_close = f.closed;
      FailingWriteFileSystem failing(memory, f.write);
      const Generation r = generate(failing, spawned);
      EXPECT_EQ(r.status, 1) << name;
      // Just the end is compared, as a run may print other messages before it reaches the failure.
      EXPECT_TRUE(ends_with(r.out, "Error writing " + failed + "\n\n" + kPrompt))
          << name << ": " << r.out;
      // The key was waited for; an interactive run finishes through the display service.
      if (!spawned) {
        // An assertion that ends the test, because the index size() - 2 below needs at least two
        // calls.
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
