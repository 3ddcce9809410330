// End-to-end runs of `generator` for its command line, its set-up and its three endings, with
// the display service's trace (QZ_DISPLAY_LOG) of headless runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "generator_screens_fixture.h"

namespace qz::testing {
namespace {

// Three spaces and then two backspaces leave the cursor one column past the colon.
const char kPrompt[] = "Press any key to continue:   \b\b";
// The display calls of an interactive set-up that succeeds. Set-ups that fail show how it is
// ordered: a missing marker fragment stops it after two calls, unusable settings after three, so
// the window calls come only once the settings are accepted.
const Lines kSetupCalls = {"07",
                           "03 AL=0",
                           "23",
                           "2E size=4480",
                           "20 BH=1 BL=1 CX=38 DX=6",
                           "47 BH=4 BL=11 DH=0 text=Generating Application: ..."};

// A project of one item, ready to run, whose display calls are traced.
struct DriverRun : ScreensRun {
  DriverRun() {
    item("A", "Alpha");
    // The leading "1   " does not reach the output: the line comes out as "prologue" with CR LF.
    fragments[1] = "1   prologue\n";
  }
  std::string log() const { return dir.file("display.log"); }
  ProgramRun run(const Lines& options, const std::string& keys = "") {
    return generate(options, keys, {{"QZ_DISPLAY_LOG", log()}});
  }
  // A missing trace reads as an empty list, so a run that never called the display service
  // compares equal to Lines{}.
  Lines calls() const { return file_exists(log()) ? text_lines(read_file(log())) : Lines{}; }
};

Lines joined(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GeneratorCommandLine, WrongFormsPrintTheSyntaxLineAndTouchNoFile) {
  // Two options cannot be combined with a name, "/SPAWNED" twice leaves no name, and options are
  // case-sensitive: "/spawned" counts as a name, which makes two of them.
  const std::vector<Lines> cases = {
      {},
      {"A", "B", "C"},
      {"/SPAWNED", "/debug", "P"},
      {"/SPAWNED", "/SPAWNED"},
      {"/spawned", "P"},
      {"P", "Q"},
  };
  for (const Lines& args : cases) {
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    options.env = {{"QZ_DISPLAY_LOG", dir.file("display.log")}};
    const ProgramRun r = run_program(program_path("generator"), args, options);
    const std::string name =
        std::to_string(args.size()) + " arguments " + (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.output, "SYNTAX:   generator <FILENAME>\n\n") << name;
    // No file is touched, not even the display trace: the service is never called.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
  }
}

TEST(GeneratorCommandLine, SyntaxLineNamesTheProgramAsItWasStarted) {
  // A program file found on PATH under the name D:\TOOLS\GEN.EXE: the name is cut at the
  // last backslash and at its extension.
  TempDir dir;
  // A backslash is an ordinary character in a file name here, so the whole DOS path can be the
  // name of one link in the temporary directory. Having no forward slash, it also passes as a bare
  // name to be found on PATH.
  const std::string dos_name = "D:\\TOOLS\\GEN.EXE";
  std::filesystem::create_symlink(program_path("generator"), dir.file(dos_name));
  RunOptions options;
  options.argv0 = dos_name;
  options.env = {{"PATH", dir.path()}};
  ProgramRun r = run_program(dir.file(dos_name), {}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "SYNTAX:   GEN <FILENAME>\n\n");

  // Started by a path: the program's own file name.
  r = run_program(dir.file(dos_name), {"A", "B"});
  EXPECT_EQ(r.output, "SYNTAX:   GEN <FILENAME>\n\n");
}

TEST(GeneratorCommandLine, OptionBeforeOrAfterTheNameGivesTheSameRun) {
  const std::vector<std::pair<Lines, Lines>> pairs = {
      {{"/SPAWNED"}, {"/SPAWNED"}},
      {{"/debug"}, {"/debug"}},
  };
  for (const auto& [before, after] : pairs) {
    DriverRun a;
    ASSERT_TRUE(a.write());
    const ProgramRun ra = a.run(before);
    // A second project of its own, so that neither run finds the output or the trace of the other.
    DriverRun b;
    ASSERT_TRUE(b.write());
    // "P" then the option.
    RunOptions options;
    options.cwd = b.dir.path();
    options.env = {{"QZ_DISPLAY_LOG", b.log()}};
    const ProgramRun rb = run_program(b.program(), {"P", after[0]}, options);
    EXPECT_EQ(ra.status, 0) << before[0];
    EXPECT_EQ(ra.status, rb.status) << before[0];
    EXPECT_EQ(ra.output, rb.output) << before[0];
    EXPECT_EQ(a.output_bytes(), b.output_bytes()) << before[0];
    EXPECT_EQ(a.calls(), b.calls()) << before[0];
  }
}

TEST(GeneratorCommandLine, OptionsAsProjectNames) {
  struct Case {
    Lines args;
    const char* output;
  };
  // With two options given, "/debug" serves as the project name in whichever place it stands, and
  // the run fails on its first file. "/SPAWNED" twice is a wrong command line instead.
  const Case cases[] = {
      {{"/debug", "/debug"}, "Can't open /debug.qzv\n\n"},
      {{"/debug", "/SPAWNED"}, "Can't open /debug.qzv\n\n"},
      {{"/SPAWNED", "/debug"}, "Can't open /debug.qzv\n\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    const ProgramRun r = run_program(program_path("generator"), c.args, options);
    EXPECT_EQ(r.status, 10) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.output, c.output) << c.args[0] << " " << c.args[1];
  }
}

TEST(GeneratorRun, InteractiveRunShowsTheProgressWindowAndFinishes) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  // A good run adds a single call to the set-up, and that call carries the exit status. A spawned
  // run does not make it.
  EXPECT_EQ(run.calls(), joined(kSetupCalls, {"09 status=0"}));
  EXPECT_EQ(run.output()[0], "prologue");
}

TEST(GeneratorRun, SpawnedRunOnlyQueriesTheDisplay) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.run({"/SPAWNED"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(run.calls(), Lines{"23"});
}

TEST(GeneratorRun, EmptyIndexWritesThePrologueOnly) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  // Done after write(), which lays down the project files, so that the empty index is the one the
  // run reads.
  write_file(run.base() + ".qze", "");
  const ProgramRun r = run.run({"/debug"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "") << "no screen";
  EXPECT_EQ(run.output_bytes(), "prologue\r\n");
}

TEST(GeneratorRun, TraceIsAppendedRunAfterRun) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  // Both runs share one trace file. Cases that compare a whole trace therefore make a new
  // DriverRun for each run.
  run.run({"/SPAWNED"});
  run.run({"/SPAWNED"});
  EXPECT_EQ(run.calls(), (Lines{"23", "23"}));
}

TEST(GeneratorSetup, ProjectFileThatCannotBeOpenedStopsWithStatus10) {
  struct Case {
    const char* missing;
    bool files_opened;  // the set-up got past the project files
    Lines interactive_calls;
  };
  // The first three files are opened before any display call, so their absence leaves no trace at
  // all. The .qzg file is read after call 23, which shows in both kinds of run. None of these
  // endings makes the closing 09 call.
  const Case cases[] = {
      {".qzv", false, {}},
      {".qzh", false, {}},
      {".qze", false, {}},
      {".qzg", true, {"07", "03 AL=0", "23"}},
  };
  for (const Case& c : cases) {
    for (bool spawned : {false, true}) {
      DriverRun run;
      ASSERT_TRUE(run.write());
      write_file(run.base() + ".qzs", "the last good application");
      std::filesystem::remove(run.base() + c.missing);
      const ProgramRun r = run.run(spawned ? Lines{"/SPAWNED"} : Lines{});
      EXPECT_EQ(r.status, 10) << c.missing;
      EXPECT_EQ(r.output, std::string("Can't open P") + c.missing + "\n\n") << c.missing;
      EXPECT_EQ(run.output_bytes(), "the last good application") << c.missing;
      for (const auto& e : std::filesystem::directory_iterator(run.dir.path())) {
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos)
            << c.missing << ": " << e.path() << " left";
      }
      EXPECT_EQ(run.calls(),
                spawned ? (c.files_opened ? Lines{"23"} : Lines{}) : c.interactive_calls)
          << c.missing;
    }
  }
}

TEST(GeneratorSetup, ExistingMainOutputIsReplaced) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  // Far longer than the new output: writing over the old file without cutting it would leave a
  // tail of x, which the last check would find.
  write_file(run.base() + ".qzs", std::string(5000, 'x'));
  ASSERT_EQ(run.run({"/SPAWNED"}).status, 0);
  EXPECT_EQ(run.output()[0], "prologue");
  EXPECT_EQ(run.output_bytes().find('x'), std::string::npos);
}

TEST(GeneratorSetup, MissingMarkerFragmentEntersTheFatalPause) {
  struct Case {
    const char* fragment;
    bool spawned;
    Lines calls;
  };
  // The marker fragments are read before call 23, so it is absent from these traces. A spawned run
  // pauses as well: it makes call 02 and prints the prompt, but skips the closing call.
  const Case cases[] = {
      {"qzproto.f02", false, {"07", "03 AL=0", "02", "09 status=1"}},
      {"qzproto.f18", false, {"07", "03 AL=0", "02", "09 status=1"}},
      {"qzproto.f02", true, {"02"}},
      {"qzproto.f18", true, {"02"}},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.fragment) + (c.spawned ? " spawned" : "");
    DriverRun run;
    ASSERT_TRUE(run.write());
    std::filesystem::remove(run.dir.file(std::string("prog/") + c.fragment));
    const ProgramRun r = run.run(c.spawned ? Lines{"/SPAWNED"} : Lines{}, "k");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.output,
              std::string("Error has occurred trying to open ") + c.fragment + "\n\n" + kPrompt)
        << name;
    EXPECT_EQ(run.calls(), c.calls) << name;
  }
}

TEST(GeneratorSetup, FragmentWithoutMarkerLineEntersTheFatalPause) {
  DriverRun run;
  // The fragment exists but holds no marker line, so the message differs while the pause and
  // status 1 stay the same. No key is supplied; the end of the input ends the pause.
  run.fragments[18] = "1   no marker\n";
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.run({"/SPAWNED"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, std::string("No marker line found in qzproto.f18\n\n") + kPrompt);
}

TEST(GeneratorSetup, ScreenUnderEightPixelsStopsWithStatus2) {
  for (bool spawned : {false, true}) {
    DriverRun run;
    // Only the height is changed; the width in the message stays at 640. Unlike the damaged files
    // alert, this message is printed, in spawned runs too.
    run.settings.screen_height_px = 4;
    ASSERT_TRUE(run.write());
    const ProgramRun r = run.run(spawned ? Lines{"/SPAWNED"} : Lines{});
    EXPECT_EQ(r.status, 2) << spawned;
    EXPECT_EQ(r.output, "Screen size 640x4 in P.qzg is too small\n\n");
    EXPECT_EQ(run.calls(), spawned ? Lines{"23"} : (Lines{"07", "03 AL=0", "23"}));
  }
}

TEST(GeneratorEndings, MissingFragmentAfterTheSetUpPausesAndFinishesWithStatus1) {
  DriverRun run;
  ASSERT_TRUE(run.write());
  // Fragment 01 is first needed after the set-up, unlike 02 and 18, so the trace holds the
  // complete set-up before the pause.
  std::filesystem::remove(run.dir.file("prog/qzproto.f01"));
  const ProgramRun r = run.run({}, "");  // the end of the input counts as the key
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, std::string("Error has occurred trying to open qzproto.f01\n\n") + kPrompt);
  EXPECT_EQ(run.calls(), joined(kSetupCalls, {"02", "09 status=1"}));
}

TEST(GeneratorEndings, DamagedFilesAlertWaitsForEscape) {
  DriverRun run;
  // Drops the sound item that the DriverRun constructor added, leaving the damaged one alone.
  run.records.clear();
  run.item("A", "Alpha", 5);  // names a viewable item the viewable item file does not hold
  ASSERT_TRUE(run.write());
  // The key string is split after \x1b because a hex escape takes in every hex digit that follows,
  // and c and d are hex digits. These two keys come after ESCAPE and must not be waited for.
  const ProgramRun r = run.run({},
                               "ab\x1b"
                               "cd");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "");
  // The names are drawn into the gaps of the first text line. That line starts at column 11 and
  // its first gap follows 20 characters, hence 31; the second follows 49, hence 60. Each extension
  // starts right after the name, at 32 and 61 for "P".
  const std::string base = "P";  // the project base name as given
  // Repeated before each key: a and b do not end the alert, so three waits are expected, the third
  // one answered by ESCAPE.
  const std::string wait = "1E DH=23 DL=70 BH=1 BL=1 AL=1 CH=1 CL=1 SI=2 DI=10";
  const Lines alert = {
      "1D BH=1 BL=1 CX=38 DX=6",
      "1F BH=26 BL=0 CX=80 DX=7",
      "47 BH=27 BL=11 DH=0 text=Your Viewable Item (            ) and Hierarchy (            ) "
      "have",
      "47 BH=27 BL=31 DH=0 text=" + base,
      "47 BH=27 BL=" + std::to_string(31 + base.size()) + " DH=0 text=.qzv",
      "47 BH=27 BL=60 DH=0 text=" + base,
      "47 BH=27 BL=" + std::to_string(60 + base.size()) + " DH=0 text=.qzh",
      "47 BH=29 BL=11 DH=0 text=become currupted.  Restore these files from your most recent "
      "backup",
      "47 BH=31 BL=11 DH=0 text=                    (Press ESCAPE to continue.)",
      "79",
      "77",
      "C2 BH=23 BL=70 DL=0 AL=8 text= ESCAPE ",
      wait,
      "6A",
      wait,
      "6A",
      wait,
      "6A",  // a, b, then ESCAPE
      "09 status=2"};
  EXPECT_EQ(run.calls(), joined(kSetupCalls, alert));
}

TEST(GeneratorEndings, SpawnedRunWithDamagedFilesEndsWithStatus2AndShowsNothing) {
  DriverRun run;
  run.records.clear();
  run.item("A", "Alpha", 5);
  ASSERT_TRUE(run.write());
  // The same damage as in the alert case, but neither the screen nor the output says so: the exit
  // status is the only sign.
  const ProgramRun r = run.run({"/SPAWNED"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(run.calls(), Lines{"23"});
}

}  // namespace
}  // namespace qz::testing

namespace qz::testing {
namespace {

// The main output file takes the place of the last good application only at the end of a run
// that met nothing wrong; every other ending, in either kind of run, leaves the old one byte for
// byte and no temporary file beside it.
TEST(GeneratorEndings, EveryOtherEndingKeepsTheLastGoodApplication) {
  // Options already set for the address sanitizer are kept and one is added: its runtime refuses
  // to start when another library is preloaded ahead of it, as the shim is.
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // The pattern matches the temporary name of the main output, not P.qzs itself, so the signal
  // arrives while the new file is incomplete.
  const std::map<std::string, std::string> signal_at_first_write = {
      {"LD_PRELOAD", fault_shim_path()},
      {"QZ_FAULT_PATH", "P.qzs~*"},
      {"QZ_FAULT_WRITE", "1"},
      {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}};
  const auto with_signal = [&](const char* sig) {
    auto env = signal_at_first_write;
    env["QZ_FAULT_SIGNAL"] = sig;
    return env;
  };
  const auto nothing = [](DriverRun&) {};
  struct Case {
    const char* name;
    // Two hooks are needed because records and settings must change before write() encodes them,
    // while a fragment can be removed only once write() has created it.
    std::function<void(DriverRun&)> before_write;  // the project's records and settings
    std::function<void(DriverRun&)> after_write;   // the files written
    std::map<std::string, std::string> env;
    // For a run ended by a signal, 128 plus its number: 143 for SIGTERM.
    int status;
  };
  const std::vector<Case> cases = {
      {"a fragment missing",
       nothing,
       [](DriverRun& r) { std::filesystem::remove(r.dir.file("prog/qzproto.f01")); },
       {},
       1},
      {"a marker fragment missing",
       nothing,
       [](DriverRun& r) { std::filesystem::remove(r.dir.file("prog/qzproto.f02")); },
       {},
       1},
      {"unusable settings", [](DriverRun& r) { r.settings.screen_height_px = 4; }, nothing, {}, 2},
      {"a damaged viewable record",
       [](DriverRun& r) {
         r.records.clear();
         r.item("A", "Alpha", 5);
       },
       nothing,
       {},
       2},
      {"SIGTERM while it is written", nothing, nothing, with_signal("15"), 128 + 15},
      {"SIGUSR1 while it is written", nothing, nothing, with_signal("10"), 128 + 10},
  };
  for (const Case& c : cases) {
    for (bool spawned : {true, false}) {
      const std::string name = std::string(c.name) + (spawned ? ", spawned" : ", interactive");
      DriverRun run;
      c.before_write(run);
      ASSERT_TRUE(run.write()) << name;
      c.after_write(run);
      write_file(run.base() + ".qzs", "the last good application\r\n");
      auto env = c.env;
      env["QZ_DISPLAY_LOG"] = run.log();
      // One key serves every case: ESCAPE closes the alert and also counts as any key at the
      // pause. generate() is called directly because run() takes no further environment.
      const ProgramRun r = run.generate(spawned ? Lines{"/SPAWNED"} : Lines{}, "\x1b", env);
      EXPECT_EQ(r.status, c.status) << name;
      EXPECT_EQ(run.output_bytes(), "the last good application\r\n") << name;
      for (const std::string& f : names_in(run.dir.path())) {
        EXPECT_EQ(f.find('~'), std::string::npos) << name << ": " << f << " left";
      }
    }
  }
  // The control: the end of run puts the new application in place.
  DriverRun run;
  // Without this run, a program that never replaced P.qzs at all would pass every case above.
  ASSERT_TRUE(run.write());
  write_file(run.base() + ".qzs", "the last good application\r\n");
  EXPECT_EQ(run.run({"/SPAWNED"}).status, 0);
  EXPECT_EQ(run.output()[0], "prologue");
}

}  // namespace
}  // namespace qz::testing
