// End-to-end runs of `projectfile` that must fail: descriptions with a faulty field, wrong
// command lines, files that cannot be read or written. Each names what is wrong, ends with its
// status, and leaves every file of the project as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "run_program.h"

namespace qz::testing {
namespace {

// Checks how the built projectfile program fails: the exact text on standard error, the exit
// status, and that the files in its folder stay as they were. A test fills a fresh TempDir, runs
// the program there through projectfile(), which returns an Outcome, and compares names_in() and
// file contents with what was there before. Status 2 stands for a faulty description or a file
// that can't be read or written, status 1 for a wrong command line. Two runs that succeed, a pack
// over an old project and --help, mark the other side of the line.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs projectfile in `dir`, standard error captured apart from standard output; `redirect`
// is added to the shell command line (e.g. ">/dev/full").
Outcome projectfile(const TempDir& dir, const std::vector<std::string>& args,
                    const std::string& redirect = "") {
  // With sh -c, the first argument after the script becomes $0 and the rest "$@", so the arguments
  // reach the program unsplit and need no quoting. exec puts the program in the shell's place, so
  // the status is the program's own. `redirect` is pasted in as shell text and must be valid
  // there.
  std::vector<std::string> shell_args = {
      "-c", "exec \"$0\" \"$@\" 2>\"$QZ_STDERR_FILE\" " + redirect, program_path("projectfile")};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir.path();
  // The path goes through the environment, so that a space or quote in it can't break the script.
  options.env["QZ_STDERR_FILE"] = dir.file("stderr.txt");
  const ProgramRun run = run_program("/bin/sh", shell_args, options);
  Outcome outcome{run.status, run.output, read_file(dir.file("stderr.txt"))};
  // The capture file lies in the folder under test; left there, it would show up in names_in() and
  // upset the comparisons of names and counts.
  std::filesystem::remove(dir.file("stderr.txt"));
  return outcome;
}

// Folders are listed as well as files, with paths relative to `dir`. The sort is needed because
// directory iteration has no fixed order, while the tests compare with lists in a set order.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    names.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The expected places in the table below depend on the length of this text: any change here shifts
// the columns of the cases made with with_items().
const std::string kScreen = R"("settings": {"screen_width_px": 640, "screen_height_px": 480})";

// Both arguments are the bare inside of a JSON array, objects separated by commas, and are pasted
// in unchecked; an empty one gives an empty array. The text is a single line and the first
// hierarchy item starts at column 79, so in {"wbs": "1", "rect_x1": ...} the second key is at
// 1:92.
std::string with_items(const std::string& hierarchy, const std::string& viewable = "") {
  return "{" + kScreen + R"(, "hierarchy": [)" + hierarchy + R"(], "viewable_items": [)" +
         viewable + "]}";
}

// Descriptions with one fault each go through pack. The whole of standard error is compared, so a
// second message or a missing line end fails as well.
TEST(ProjectfileRefusal, AFaultyFieldIsNamedWithItsItemAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::string description;
    std::string message;
    const char* place;  // LINE:COLUMN of the field's key (or of the item)
  };
  // Limits are tried just past their edge: 42 characters where 41 fit, -2147483649 where the range
  // ends at -2147483648, 7 pixels where 8 are needed, item 2 of a list of 1. Items are counted
  // from 1 in the messages. A longer WBS moves the column: after {"wbs": "1"}, the key behind
  // "wbs": "12" is at 107, behind "wbs": "2" at 106.
  const Case cases[] = {
      {"field too long",
       with_items(
           R"({"wbs": "1"}, {"wbs": "12", "item_name": "A name of forty-two characters, too long!!"})"),
       R"(hierarchy item 2 (WBS "12"): item_name: 42 characters, at most 41 fit)", "1:107"},
      {"label too long",
       with_items(R"({"wbs": "1", "viewable_number": 1})",
                  R"({"label": "A label of forty-two characters, too long!"})"),
       R"(viewable item 1 (shown by WBS "1"): label: 42 characters, at most 41 fit)", "1:136"},
      {"wrong type", with_items(R"({"wbs": "1", "rect_x1": "left"})"),
       R"(hierarchy item 1 (WBS "1"): rect_x1: an integer from -32768 to 32767 expected, got "left")",
       "1:92"},
      {"number out of range", with_items(R"({"wbs": "1", "viewable_number": -2147483649})"),
       R"(hierarchy item 1 (WBS "1"): viewable_number: an integer from -2147483648 to 2147483647 expected, got -2147483649)",
       "1:92"},
      {"hot key of two characters", with_items(R"({"wbs": "3", "hot_key": "F1"})"),
       R"(hierarchy item 1 (WBS "3"): hot_key: one character or none expected, got "F1")", "1:92"},
      {"viewable_number past the viewable items",
       with_items(R"({"wbs": "1"}, {"wbs": "2", "viewable_number": 2})",
                  R"({"pathname": "A.PCX"})"),
       R"(hierarchy item 2 (WBS "2"): viewable_number: 2 points past the last viewable item (1))",
       "1:106"},
      {"screen narrower than 8 pixels",
       R"({"settings": {"screen_width_px": 7, "screen_height_px": 480}})",
       "settings: screen_width_px: 7 pixels, at least 8 needed", "1:15"},
      {"screen lower than 8 pixels",
       R"({"settings": {"screen_width_px": 640, "screen_height_px": 0}})",
       "settings: screen_height_px: 0 pixels, at least 8 needed", "1:39"},
      {"character not in code page 437", with_items(R"({"wbs": "1", "item_name": "5 €"})"),
       R"(hierarchy item 1 (WBS "1"): item_name: character U+20AC is not in code page 437)",
       "1:92"},
      {"misspelt field", with_items(R"({"wbs": "1", "hotkey": "a"})"),
       R"(hierarchy item 1 (WBS "1"): unknown field "hotkey"; did you mean "hot_key"?)", "1:92"},
      {"unknown field far from every known one", with_items(R"({"wbs": "1", "colour": "red"})"),
       R"(hierarchy item 1 (WBS "1"): unknown field "colour")", "1:92"},
      {"not JSON", "{\"settings\": ",
       "not valid JSON: parse error at line 1, column 14: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal",
       "1:14"},
  };
  // A new folder for each case keeps a file wrongly written by one from being blamed on the next.
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("d.json"), c.description);
    const Outcome out = projectfile(dir, {"pack", "d.json", "p"});
    EXPECT_EQ(out.status, 2) << c.name;
    EXPECT_EQ(out.err, "d.json:" + std::string(c.place) + ": " + c.message + "\n") << c.name;
    EXPECT_EQ(out.out, "") << c.name;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"d.json"}) << c.name;
  }
}

TEST(ProjectfileRefusal, ARefusedDescriptionLeavesAnExistingProjectAsItWas) {
  TempDir dir;
  // Each file holds its own extension as text, so a mix-up between the three would show as well as
  // an overwrite.
  for (const char* ext : {".qzh", ".qzv", ".qzg"})
    write_file(dir.file(std::string("p") + ext), ext);
  // The description is valid JSON, but its viewable_number 1 points past an empty list of viewable
  // items.
  write_file(dir.file("d.json"), with_items(R"({"wbs": "1", "viewable_number": 1})"));
  const Outcome out = projectfile(dir, {"pack", "d.json", "p"});
  EXPECT_EQ(out.status, 2);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(read_file(dir.file(std::string("p") + ext)), ext);
  }
  // The description and the three project files; a fifth name would be a leftover of the refused
  // run.
  EXPECT_EQ(names_in(dir.path()).size(), 4u);
}

// One of the three targets can't be written, and the other two must not change for it: the old
// p.qzh keeps its text and no p.qzv appears.
TEST(ProjectfileRefusal, AFileThatCannotBeReplacedLeavesTheOthersAsTheyWere) {
  TempDir dir;
  write_file(dir.file("p.qzh"), "old hierarchy");
  // A folder stands where the settings file should go. The file inside keeps it from being removed
  // like an empty folder and shows afterwards that it was left alone.
  ASSERT_EQ(::mkdir(dir.file("p.qzg").c_str(), 0777), 0);
  write_file(dir.file("p.qzg/inside"), "x");
  write_file(dir.file("d.json"), with_items(R"({"wbs": "1"})"));
  const Outcome out = projectfile(dir, {"pack", "d.json", "p"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: can't create p.qzg\n");
  EXPECT_EQ(read_file(dir.file("p.qzh")), "old hierarchy");
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"d.json", "p.qzg", "p.qzg/inside", "p.qzh"}));
}

// pack doesn't make the folder of BASE; the message names the first file it could not create.
TEST(ProjectfileRefusal, AProjectInAMissingFolderIsNotCreated) {
  TempDir dir;
  write_file(dir.file("d.json"), with_items(R"({"wbs": "1"})"));
  const Outcome out = projectfile(dir, {"pack", "d.json", "nowhere/p"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: can't create nowhere/p.qzh\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"d.json"});
}

// The description has one hierarchy item and no viewable item, so the new files are one record of
// 340 bytes, an empty file and 18 bytes of settings. None of the "old" text may survive, not even
// in the file that ends up empty.
TEST(ProjectfileRefusal, PackReplacesAnExistingProjectWhole) {
  TempDir dir;
  for (const char* ext : {".qzh", ".qzv", ".qzg"})
    write_file(dir.file(std::string("p") + ext), "old");
  write_file(dir.file("d.json"), with_items(R"({"wbs": "1"})"));
  const Outcome out = projectfile(dir, {"pack", "d.json", "p"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(read_file(dir.file("p.qzh")).size(), 340u);
  EXPECT_EQ(read_file(dir.file("p.qzv")), "");
  EXPECT_EQ(read_file(dir.file("p.qzg")).size(), 18u);
  EXPECT_EQ(names_in(dir.path()).size(), 4u) << "no temporary file is left";
}

// A wrong command line gets status 1 and a hint at --help, unlike the status 2 of a faulty
// description. The files named here don't exist, so the arguments must be judged before a file is
// opened.
TEST(ProjectfileRefusal, WrongCommandLinesEndWithStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"pack", "d.json"}, "pack needs DESCRIPTION.json and BASE"},
      {{"dump"}, "dump needs BASE"},
      {{"show", "p"}, "unknown command 'show'"},
      {{"pack", "-f", "d.json", "p"}, "unknown option '-f'"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome out = projectfile(dir, c.args);
    // Names the case in a failure message; the first case has no arguments, and args[0] would be
    // out of range there.
    const std::string name = c.args.empty() ? "no arguments" : c.args[0];
    EXPECT_EQ(out.status, 1) << name;
    EXPECT_EQ(out.err,
              "projectfile: " + c.message + "\nTry 'projectfile --help' for more information.\n")
        << name;
    EXPECT_EQ(out.out, "") << name;
  }
}

TEST(ProjectfileRefusal, HelpIsPrintedOnStandardOutput) {
  TempDir dir;
  const Outcome out = projectfile(dir, {"--help"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
  // rfind with position 0 can match at the very start alone, so this tests for a prefix: the usage
  // lines are fixed, and the text after them may change freely.
  EXPECT_EQ(
      out.out.rfind("Usage: projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR]\n"
                    "                         [--page FILE.json] [--strict] [--allow-outside]\n"
                    "                         [--no-cache]\n"
                    "       projectfile serve DESCRIPTION.json|BASE [--port N] [--host ADDR]\n"
                    "                         [--templates DIR] [--page FILE.json] [--strict]\n"
                    "                         [--allow-outside] [--no-cache]\n"
                    "       projectfile pack [--strict] DESCRIPTION.json BASE\n"
                    "       projectfile dump BASE\n",
                    0),
      0u)
      << out.out;
}

// The steps share one folder and build on each other: each adds the file whose absence stopped the
// run before, or a new fault, so their order matters.
TEST(ProjectfileRefusal, FilesThatCannotBeReadOrWrittenEndWithStatus2) {
  TempDir dir;
  Outcome out = projectfile(dir, {"pack", "missing.json", "p"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: can't open missing.json\n");

  // An empty p.qzh is a project without hierarchy items, and 18 bytes is the size of a settings
  // file, which leaves the absent p.qzv as the fault to report.
  write_file(dir.file("p.qzh"), "");
  write_file(dir.file("p.qzg"), std::string(18, '\0'));
  out = projectfile(dir, {"dump", "p"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: can't open p.qzv\n");
  EXPECT_EQ(out.out, "");

  // With this file the project is complete, so the next dump gets as far as its output. Writes to
  // /dev/full fail as on a full disk, and the program must report that instead of ending with
  // status 0.
  write_file(dir.file("p.qzv"), "");
  out = projectfile(dir, {"dump", "p"}, ">/dev/full");
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: error writing standard output\n");

  // The index is optional, as the dump before got by without it, but one that is there must be
  // readable. Nothing is printed, so the index is checked before output starts.
  write_file(dir.file("p.qze"), "not an index");
  out = projectfile(dir, {"dump", "p"});
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.err, "projectfile: p.qze: neither a binary nor a text index\n");
  EXPECT_EQ(out.out, "");
}

}  // namespace
}  // namespace qz::testing
