// End-to-end runs of `projectfile pack` on descriptions that pack but would give a broken
// application: each is warned of on standard error, naming the item, its WBS code and the
// field, and the files are written all the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "run_program.h"

namespace qz::testing {
namespace {

// Exit status and standard error of one pack run; the warnings under test go to standard error, so
// that is the text kept.
struct Outcome {
  int status;
  std::string err;
};

// Goes through the shell because run_program gathers standard output only, so standard error is
// sent to a file and read back. The program path and the base name reach the shell as $0 and $1
// and the file's path as an environment variable, each expanded inside double quotes, so a blank
// in one of them does not split it. exec makes the shell become projectfile, whose status is then
// the one returned.
Outcome pack(const TempDir& dir, const std::string& base) {
  RunOptions options;
  options.cwd = dir.path();
  options.env["QZ_STDERR_FILE"] = dir.file("stderr.txt");
  const ProgramRun run = run_program("/bin/sh",
                                     {"-c", "exec \"$0\" pack d.json \"$1\" 2>\"$QZ_STDERR_FILE\"",
                                      program_path("projectfile"), base},
                                     options);
  // The text is read into the outcome before the file is removed; in the other order it would be
  // lost.
  Outcome outcome{run.status, read_file(dir.file("stderr.txt"))};
  std::filesystem::remove(dir.file("stderr.txt"));
  return outcome;
}

// Table of near misses: each description packs with status 0 and draws exactly one warning.
TEST(ProjectfileWarning, EachCaseThatBreaksTheApplicationIsWarnedOf) {
  struct Case {
    const char* name;
    // Only the items, separated by commas; the loop below puts the brackets and the rest of the
    // description around them.
    std::string hierarchy;
    std::vector<std::string> files;  // made beside d.json first
    std::string base;
    std::string warning;  // after "projectfile: warning: "
  };
  // The parent of a code is the code without its last character: "21" needs "2", while "11" and
  // "12" share the parent "1" and so one screen, where "q" and "Q" are the same key.
  // viewable_number counts from 1, so 2 means the harbour picture. The file cases hold a file with
  // the right name but the other extension: BOAT.PCX does not serve for boat.pcc, nor HARBOUR.PCC
  // for harbour.pcx.
  const Case cases[] = {
      {"an empty WBS",
       R"({"wbs": "1"}, {"wbs": ""})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS ""): wbs: empty; the index makes it a second start_up )"
       "screen, which hides the top level"},
      {"two items with one code",
       R"({"wbs": "1"}, {"wbs": "1"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "1"): wbs: the code of hierarchy item 1 (WBS "1") too; )"
       "their screens and hot keys get mixed up"},
      {"a parent that is absent",
       R"({"wbs": "1"}, {"wbs": "21"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "21"): wbs: no item has the parent code "2", so no )"
       "screen reaches this item"},
      {"one hot key in a group",
       R"({"wbs": "1"}, {"wbs": "11", "hot_key": "q"}, )"
       R"({"wbs": "12", "hot_key": "Q"})",
       {},
       "p",
       R"(d.json: hierarchy item 3 (WBS "12"): hot_key: "Q" is the hot key of hierarchy item 2 )"
       R"((WBS "11") too, on the same screen; the key opens only the first)"},
      {"an icon not found",
       R"({"wbs": "1", "icon_file": "pics\\boat"})",
       {"pics/BOAT.PCX"},
       "p",
       R"(d.json: hierarchy item 1 (WBS "1"): icon_file: "pics\\boat.pcc" is not found from the )"
       "folder of d.json; the application shows its name instead"},
      {"a document not found",
       R"({"wbs": "1", "viewable_number": 1})",
       {},
       "p",
       R"(d.json: viewable item 1 (shown by WBS "1"): pathname: "DOC.TXT" is not found from )"
       "the folder of d.json; the application shows its name instead"},
      {"a picture not found",
       R"({"wbs": "1", "viewable_number": 2})",
       {"maps/HARBOUR.PCC"},
       "p",
       R"(d.json: viewable item 2 (shown by WBS "1"): pathname: "maps\\harbour.pcx" is not )"
       "found from the folder of d.json; the application shows its name instead"},
      {"a WBS code with 0 after its first character",
       R"({"wbs": "1"}, {"wbs": "10"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "10"): wbs: "0" after the first character; the index )"
       R"(marks an item's own screen with "0" and "/", so its screens get mixed up with )"
       "another item's"},
      {"a WBS code with / after its first character",
       R"({"wbs": "1"}, {"wbs": "1/"})",
       {},
       "p",
       R"(d.json: hierarchy item 2 (WBS "1/"): wbs: "/" after the first character; the index )"
       R"(marks an item's own screen with "0" and "/", so its screens get mixed up with )"
       "another item's"},
      {"an index of the previous hierarchy",
       R"({"wbs": "1"})",
       {"p.qze"},
       "p",
       "p.qze: indexes the previous hierarchy: run indexer again"},
      {"a base name with an extension",
       R"({"wbs": "1"})",
       {},
       "cafe.qzh",
       "cafe.qzh: BASE is a base name, without extension: this writes cafe.qzh.qzh, "
       "cafe.qzh.qzv and cafe.qzh.qzg"},
  };
  // A directory for each case, so that files made for one, such as p.qze, cannot add or hide a
  // warning in another.
  for (const auto& c : cases) {
    TempDir dir;
    // The same two viewable items go into every description and neither file exists. Only an item
    // that is shown by a viewable_number is warned of, so the cases without one still expect just
    // their own warning.
    write_file(dir.file("d.json"), R"({"hierarchy": [)" + c.hierarchy +
                                       R"(], "viewable_items": [{"pathname": "DOC.TXT"}, )"
                                       R"({"pathname": "maps\\harbour.pcx"}]})");
    // A name without a folder, such as p.qze, has the temporary directory itself as parent, which
    // create_directories accepts as it stands. The files stay empty, since only their names matter
    // here.
    for (const auto& f : c.files) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(f)).parent_path());
      write_file(dir.file(f), "");
    }
    const Outcome r = pack(dir, c.base);
    EXPECT_EQ(r.status, 0) << c.name;
    // The whole of standard error is compared, so a second, unexpected warning fails the case as a
    // missing one does.
    EXPECT_EQ(r.err, "projectfile: warning: " + c.warning + "\n") << c.name;
    // The extension is added to the base name as given: for the base cafe.qzh the file is
    // cafe.qzh.qzh.
    EXPECT_TRUE(file_exists(dir.file(c.base + ".qzh"))) << c.name;
  }
}

// pack looks names up from the folder of the description, as build does, wherever it runs.
TEST(ProjectfileWarning, NamesAreLookedUpFromTheFolderOfTheDescription) {
  // pack runs one folder above the description. BOAT.PCC lies only beside the description, so a
  // lookup from the current directory would warn of item 1 too; GONE exists nowhere and proves
  // that the lookup took place.
  TempDir dir;
  std::filesystem::create_directories(dir.file("work"));
  write_file(dir.file("work/d.json"), R"({"hierarchy": [{"wbs": "1", "icon_file": "BOAT"},
                                          {"wbs": "2", "icon_file": "GONE"}]})");
  write_file(dir.file("work/BOAT.PCC"), "");
  // The shell takes the program path as $0 and the remaining words as "$@"; 2>&1 brings the
  // warnings into the output that run_program gathers.
  std::vector<std::string> shell_args = {
      "-c", "exec \"$0\" \"$@\" 2>&1", program_path("projectfile"), "pack", "work/d.json", "p"};
  RunOptions options;
  options.cwd = dir.path();
  const ProgramRun r = run_program("/bin/sh", shell_args, options);
  EXPECT_EQ(r.status, 0);
  // The added extension is in capitals after GONE, where the table above has boat.pcc in small
  // letters.
  EXPECT_EQ(r.output,
            "projectfile: warning: work/d.json: hierarchy item 2 (WBS \"2\"): icon_file: "
            "\"GONE.PCC\" is not found from the folder of work/d.json; the application shows its "
            "name instead\n");
}

TEST(ProjectfileWarning, NamesAreLookedUpAsTheGeneratorLooksThemUp) {
  // Letter case and backslashes as DOS reads them: no warning.
  TempDir dir;
  // Each name differs from its file in letter case: PICS\Boat must find pics/boat.pcc, and
  // docs\read.me must find Docs/READ.ME. On a file system that tells case apart, an exact lookup
  // would find neither.
  write_file(dir.file("d.json"), R"({"hierarchy": [{"wbs": "1", "icon_file": "PICS\\Boat"},
                                     {"wbs": "2", "viewable_number": 1}],
                                     "viewable_items": [{"pathname": "docs\\read.me"}]})");
  std::filesystem::create_directories(dir.file("pics"));
  std::filesystem::create_directories(dir.file("Docs"));
  write_file(dir.file("pics/boat.pcc"), "");
  write_file(dir.file("Docs/READ.ME"), "");
  const Outcome r = pack(dir, "p");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace qz::testing
