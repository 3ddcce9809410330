/*
 * Runs run_projectfile on files held in memory and compares its exit status, standard output and
 * standard error with exact texts. A wrong command line ends with 1, files that are absent or
 * unusable end with 2, and a warning still leaves 0. Tests that call the command several times
 * share one MemoryFileSystem, so a later pack or dump works on what an earlier one wrote. No
 * program runner is passed, so a build here gets no further than the checks made before programs
 * are run.
 */
#include "tools/projectfile/projectfile_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/testing/memory_file_system.h"
#include "tools/projectfile/testing/memory_file_replacer.h"

namespace qz::projectfile {
namespace {

using qz::testing::MemoryFileSystem;
using testing::MemoryFileReplacer;

// The two streams are kept apart because the tests also check which one a text went to: a failing
// dump must leave `out` empty, and a good one must not mix messages into its JSON.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// `fs` is taken by reference so that written files outlast the call; the replacer over it is made
// anew each time. The runner and the serve entry keep their defaults, which is why build is
// refused with "programs cannot be run here".
CommandRun run(MemoryFileSystem& fs, const std::vector<std::string>& args) {
  MemoryFileReplacer replacer(fs);
  std::ostringstream out, err;
  const int status = run_projectfile(args, fs, replacer, out, err);
  return {status, out.str(), err.str()};
}

// Follows the message of a wrong command line (status 1) only. The messages that come with status
// 2 are compared without it, so the hint must not spread to them.
constexpr const char* kTry = "Try 'projectfile --help' for more information.\n";

// Operands are counted exactly, so one too many is refused with the same message as one too few.
TEST(ProjectfileCommand, WrongCommandLinesEndWithStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // "--templates DIR" and "--templates=DIR" are one option: giving it once in each form counts as
  // twice, and "--templates=" with nothing after it counts as having no value. Options may stand
  // before the operands. In the last case d.json does not exist, yet --page is what gets refused,
  // so that decision is made without reading the description.
  const Case cases[] = {
      {{}, "no command given"},
      {{"pack"}, "pack needs DESCRIPTION.json and BASE"},
      {{"pack", "d.json"}, "pack needs DESCRIPTION.json and BASE"},
      {{"pack", "d.json", "p", "q"}, "pack needs DESCRIPTION.json and BASE"},
      {{"dump"}, "dump needs BASE"},
      {{"dump", "p", "q"}, "dump needs BASE"},
      {{"unpack", "p"}, "unknown command 'unpack'"},
      {{"dump", "-v", "p"}, "unknown option '-v'"},
      {{"build"}, "build needs DESCRIPTION.json or BASE, and OUTDIR"},
      {{"build", "d.json"}, "build needs DESCRIPTION.json or BASE, and OUTDIR"},
      {{"build", "d.json", "out", "more"}, "build needs DESCRIPTION.json or BASE, and OUTDIR"},
      {{"build", "d.json", "out", "--templates"}, "--templates needs DIR"},
      {{"build", "d.json", "out", "--templates="}, "--templates needs DIR"},
      {{"build", "--templates", "a", "d.json", "out", "--templates=b"}, "--templates given twice"},
      {{"build", "d.json", "out", "-t"}, "unknown option '-t'"},
      {{"build", "p", "out", "--page"}, "--page needs FILE.json"},
      {{"build", "p", "out", "--page="}, "--page needs FILE.json"},
      {{"build", "--page", "a.json", "p", "out", "--page=b.json"}, "--page given twice"},
      {{"build", "d.json", "out", "--page", "kiosk.json"},
       "--page is for build BASE; a description holds its page options in its \"page\" object"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    const CommandRun r = run(fs, c.args);
    // The first case has no arguments at all, so args[0] may be used as a label only after the
    // check for empty.
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "projectfile: " + c.message + "\n" + kTry) << name;
    EXPECT_EQ(r.out, "") << name;
    // The file system started empty, so this shows that a refused command line wrote nothing.
    EXPECT_TRUE(fs.files.empty()) << name;
  }
}

// The file of --page is read before anything is built: a file that cannot be read or holds
// faults ends the build with status 2; one that can be used goes on to the build, which here
// cannot run programs.
TEST(ProjectfileCommand, ThePageFileOfABuild) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: none
    // Must not be empty. Ending in a newline it is the whole expected text; otherwise it is only
    // the beginning, and the loop checks the end separately.
    std::string err;
  };
  // The case with faults has two of them, and both are listed before the closing message: the
  // check does not stop at the first.
  const Case cases[] = {
      {"missing", nullptr, "projectfile: build: can't open kiosk.json\n"},
      {"faults", R"({"touch": "yes", "idle_seconds": 10})",
       "projectfile: kiosk.json: page: touch: true or false expected, got \"yes\"\n"
       "projectfile: kiosk.json: page: idle_seconds: 0 (off) or from 30 to 86400 expected, got "
       "10\n"
       "projectfile: build: kiosk.json holds no usable page options\n"},
      // (What follows "not valid JSON: " is the JSON library's own account.)
      {"not JSON", "{touch", "projectfile: kiosk.json: not valid JSON: "},
      {"usable", R"({"touch": true, "title": "Kiosk"})",
       "projectfile: build: programs cannot be run here\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    if (c.file) fs.files["kiosk.json"] = c.file;
    // No file of the project "museum" exists either. The usable case still ends with the message
    // about running programs, so that refusal comes before any complaint about the project's
    // files.
    const CommandRun r = run(fs, {"build", "museum", "out", "--page=kiosk.json"});
    EXPECT_EQ(r.status, 2) << c.name;
    if (c.err.back() == '\n') {
      EXPECT_EQ(r.err, c.err) << c.name;
    } else {
      // rfind with position 0 can match only at the very start, so 0 means "begins with", and the
      // search does not run on through the text.
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
      // The leading newline makes sure that the closing message stands on a line of its own, after
      // the JSON library's words.
      const std::string last = "\nprojectfile: build: kiosk.json holds no usable page options\n";
      // The min keeps the subtraction from wrapping below zero when the output is shorter than
      // `last`; substr would then throw instead of letting the comparison fail and print the
      // output.
      EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last) << r.err;
    }
    EXPECT_EQ(r.out, "") << c.name;
  }
}

// A description's page options are checked by pack as by build, though pack writes none of
// them (the project files have no place for them).
TEST(ProjectfileCommand, PackChecksThePageOptions) {
  MemoryFileSystem fs;
  // Positions are line:column counted from 1 and point at the key, not the value: the opening
  // quote of "lang" is the 40th character, hence 1:40 below.
  fs.files["d.json"] = R"({"hierarchy": [{"wbs": "1"}], "page": {"lang": "en GB"}})";
  const CommandRun bad = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "d.json:1:40: page: lang: a BCP 47 language tag such as \"en\", \"de\" or "
            "\"pt-BR\" expected, got \"en GB\"\n");
  fs.files["d.json"] = R"({"hierarchy": [{"wbs": "1"}], "page": {"lang": "en-GB", "touch": true}})";
  const CommandRun good = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(good.status, 0) << good.err;
  // The same hierarchy without a "page" object. Equal bytes in all three files then prove that the
  // page options left no trace in p.
  fs.files["e.json"] = R"({"hierarchy": [{"wbs": "1"}]})";
  ASSERT_EQ(run(fs, {"pack", "e.json", "q"}).status, 0);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(fs.files[std::string("p") + ext], fs.files[std::string("q") + ext]) << ext;
  }
}

// Every line of the help fits 80 columns.
TEST(ProjectfileCommand, TheHelpFitsEightyColumns) {
  MemoryFileSystem fs;
  const CommandRun r = run(fs, {"--help"});
  std::istringstream lines(r.out);
  // getline drops the newline, so the size is that of the visible line alone, counted in bytes.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ProjectfileCommand, HelpGoesToStandardOutput) {
  // The first element names its type because nested braces alone give the loop nothing to deduce
  // it from. "pack --help" has no operands and the build has all of its own; in both, the help
  // wins over the command, with status 0.
  for (const auto& args : {std::vector<std::string>{"--help"},
                           {"pack", "--help"},
                           {"-h"},
                           {"build", "d.json", "out", "--help"}}) {
    MemoryFileSystem fs;
    const CommandRun r = run(fs, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out.rfind("Usage: projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR]\n"
                    "                         [--page FILE.json] [--strict] [--allow-outside]\n"
                    "                         [--no-cache]\n"
                    "       projectfile serve DESCRIPTION.json|BASE [--port N] [--host ADDR]\n"
                    "                         [--templates DIR] [--page FILE.json] [--strict]\n"
                    "                         [--allow-outside] [--no-cache]\n"
                    "       projectfile pack [--strict] DESCRIPTION.json BASE\n",
                    0),
        0u)
        << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ProjectfileCommand, VersionAndTheEndOfTheOptions) {
  MemoryFileSystem fs;
  const CommandRun version = run(fs, {"--version"});
  EXPECT_EQ(version.status, 0);
  // QZ_VERSION has to be a macro for a string literal, since it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(version.out, "projectfile (qz) " QZ_VERSION "\n");

  // After "--", a name that begins with '-' is a name, and so is "--help".
  fs.files["-d.json"] = R"({"hierarchy": [{"wbs": "1"}]})";
  const CommandRun packed = run(fs, {"pack", "--", "-d.json", "--help"});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.out, "");
  EXPECT_EQ(fs.files.count("--help.qzh"), 1u);
  const CommandRun dumped = run(fs, {"dump", "--", "--help"});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("\"wbs\": \"1\""), std::string::npos) << dumped.out;
  // Without "--" the same existing file name is read as an option, so this ends with status 1.
  const CommandRun without = run(fs, {"pack", "-d.json", "p"});
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err, "projectfile: unknown option '-d.json'\n" + std::string(kTry));
}

TEST(ProjectfileCommand, FaultsOfTheDescriptionAreListedWithItsName) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 4, "screen_height_px": 480},
                          "hierarchy": [{"wbs": "1", "hot_key": "ab"}]})";
  const CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "d.json:1:15: settings: screen_width_px: 4 pixels, at least 8 needed\n"
            "d.json:2:54: hierarchy item 1 (WBS \"1\"): hot_key: one character or none "
            "expected, got \"ab\"\n");
  // Only d.json is left, so a description with faults writes none of the project files.
  EXPECT_EQ(fs.files.size(), 1u);
}

TEST(ProjectfileCommand, ARecordTheGeneratorTakesForDamagedIsWrittenWithAWarning) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
                          "viewable_items": [{"item_number": 2}]})";
  const CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "projectfile: warning: d.json: viewable item 1: item_number 2 is not its position; "
            "the generator takes the record for damaged\n");
  // One viewable item makes one record of 228 bytes: the warning does not keep the record out of
  // the file.
  EXPECT_EQ(fs.files["p.qzv"].size(), 228u);
}

// Each case that would give a broken application is warned of, and the files are written.
TEST(ProjectfileCommand, PackWarnsOfWhatBreaksTheApplication) {
  struct Case {
    const char* name;
    std::string hierarchy;
    std::vector<std::string> files;  // besides d.json
    std::string base;
    std::string warning;
  };
  // The whole error output is compared, so each case must cause exactly one warning. MAP.PCX is
  // absent in all of them but is reported only where a hierarchy item shows it by viewable_number.
  // The parent code is the code less its last character ("123" gives "12"), and the parent may
  // come after its children, as "2" does after "21" and "22".
  const Case cases[] = {
      {"empty WBS",
       R"({"wbs": ""}, {"wbs": "1"})",
       {},
       "p",
       R"(d.json: hierarchy item 1 (WBS ""): wbs: empty; the index makes it a second start_up )"
       "screen, which hides the top level"},
      {"duplicate WBS",
       R"({"wbs": "1"}, {"wbs": "2"}, {"wbs": "1"})",
       {},
       "p",
       R"(d.json: hierarchy item 3 (WBS "1"): wbs: the code of hierarchy item 1 (WBS "1") too; )"
       "their screens and hot keys get mixed up"},
      {"absent parent",
       R"({"wbs": "1"}, {"wbs": "123"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "123"): wbs: no item has the parent code "12", so no )"
       "screen reaches this item"},
      {"hot keys of one group in either case",
       R"({"wbs": "1", "hot_key": "x"}, {"wbs": "2", "hot_key": "y"}, {"wbs": "3", "hot_key": "X"})",
       {},
       "p",
       R"(d.json: hierarchy item 3 (WBS "3"): hot_key: "X" is the hot key of hierarchy item 1 )"
       R"((WBS "1") too, on the same screen; the key opens only the first)"},
      {"hot keys of one group, accented letters in either case",
       R"({"wbs": "21", "hot_key": "\u00c4"}, {"wbs": "22", "hot_key": "\u00e4"}, {"wbs": "2"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "22"): hot_key: "ä" is the hot key of hierarchy item 1 )"
       R"((WBS "21") too, on the same screen; the key opens only the first)"},
      {"icon file not found",
       R"({"wbs": "1", "icon_file": "ANCHOR"})",
       {},
       "p",
       R"(d.json: hierarchy item 1 (WBS "1"): icon_file: "ANCHOR.PCC" is not found from the )"
       "folder of d.json; the application shows its name instead"},
      {"picture of a viewable item not found",
       R"({"wbs": "1", "viewable_number": 1})",
       {},
       "p",
       R"(d.json: viewable item 1 (shown by WBS "1"): pathname: "MAP.PCX" is not found from the )"
       "folder of d.json; the application shows its name instead"},
      {"an index beside the files",
       R"({"wbs": "1"})",
       {"p.qze"},
       "p",
       "p.qze: indexes the previous hierarchy: run indexer again"},
      {"a base name with an extension",
       R"({"wbs": "1"})",
       {},
       "cafe.QZH",
       "cafe.QZH: BASE is a base name, without extension: this writes cafe.QZH.qzh, "
       "cafe.QZH.qzv and cafe.QZH.qzg"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    fs.files["d.json"] =
        R"({"hierarchy": [)" + c.hierarchy + R"(], "viewable_items": [{"pathname": "MAP.PCX"}]})";
    // Being there is enough: an empty p.qze already brings the warning about the index.
    for (const auto& f : c.files) fs.files[f] = "";
    const CommandRun r = run(fs, {"pack", "d.json", c.base});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "projectfile: warning: " + c.warning + "\n") << c.name;
    EXPECT_EQ(fs.files.count(c.base + ".qzh"), 1u) << c.name;
  }
}

TEST(ProjectfileCommand, ADescriptionThatWorksGivesNoWarning) {
  MemoryFileSystem fs;
  // Hot key "a" may recur on "11", which is on another screen than "1". Item "0" repeats it too,
  // and "07" names an icon that does not exist, both without a warning. "A" is found as A.PCC,
  // while "b.pcc" already has its extension and is used as it is.
  fs.files["d.json"] = R"({"hierarchy": [{"wbs": "1", "hot_key": "a", "icon_file": "A"},
                                          {"wbs": "2", "hot_key": "b"},
                                          {"wbs": "11", "hot_key": "a", "viewable_number": 1},
                                          {"wbs": "0", "hot_key": "a"}, {"wbs": "05"},
                                          {"wbs": "07", "icon_file": "GONE"}],
                          "viewable_items": [{"pathname": "DOC.TXT", "icon_file": "b.pcc"}]})";
  for (const char* f : {"A.PCC", "DOC.TXT", "b.pcc"}) fs.files[f] = "";
  const CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(ProjectfileCommand, MissingFilesEndWithStatus2) {
  MemoryFileSystem fs;
  CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "projectfile: can't open d.json\n");
  r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 2);
  // None of the three project files exists; only the first one tried is named.
  EXPECT_EQ(r.err, "projectfile: can't open p.qzh\n");
  EXPECT_EQ(r.out, "");
}

TEST(ProjectfileCommand, PackThenDumpThenPackGivesTheSameFiles) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
                          "hierarchy": [{"wbs": "1", "item_name": "Größe", "viewable_number": 1}],
                          "viewable_items": [{"pathname": "A.PCX", "hot_key": "a"}]})";
  ASSERT_EQ(run(fs, {"pack", "d.json", "p"}).status, 0);
  const CommandRun dumped = run(fs, {"dump", "p"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  // The dump's output is used unchanged as the next description, so it has to be complete JSON
  // with nothing else in it.
  fs.files["again.json"] = dumped.out;
  ASSERT_EQ(run(fs, {"pack", "again.json", "q"}).status, 0);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(fs.files[std::string("q") + ext], fs.files[std::string("p") + ext]) << ext;
  }
}

TEST(ProjectfileCommand, DumpWarnsOfWhatItCannotShow) {
  MemoryFileSystem fs;
  // 341 bytes are one whole 340-byte record and 1 byte over, the "last 1 bytes" of the warning.
  // The whole record is still shown, and the status stays 0.
  fs.files["p.qzh"] = std::string(341, '\0');
  fs.files["p.qzv"] = "";
  fs.files["p.qzg"] = std::string(18, '\0');
  const CommandRun r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "projectfile: warning: p.qzh: the last 1 bytes are not a whole 340-byte record and "
            "are not shown\n");
  EXPECT_NE(r.out.find("\"hierarchy\""), std::string::npos);
}

TEST(ProjectfileCommand, AnUnreadableIndexStopsTheDump) {
  MemoryFileSystem fs;
  fs.files["p.qzh"] = "";
  fs.files["p.qzv"] = "";
  fs.files["p.qzg"] = std::string(18, '\0');
  // An index is optional, as the dumps above work without one, but one that is there must be
  // readable. Unlike leftover bytes in p.qzh, this is an error, and no part of the JSON is
  // printed.
  fs.files["p.qze"] = "??";
  const CommandRun r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "projectfile: p.qze: neither a binary nor a text index\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace qz::projectfile
