/*
 * Checks the report's text, its choice between creating and appending, and its two failure
 * endings. The tests of the text set up an item and measure its icon, which leads to a report line
 * when the picture is missing. The others call record_missing_icon directly, to observe the file
 * calls or to make the open or the write fail.
 */
#include "generator/missing_icon_report.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/testing/memory_file_system.h"
#include "generator/icon_size.h"
#include "generator/testing/fragment_test_run.h"
#include "generator/testing/run_steps.h"

namespace qz {
namespace {

using fragment_testing::FragmentRun;
using testing::ScopedChdir;

// Line ends are CR LF here although the report code writes a bare '\n': the expected text is that
// of the finished file.
const std::string kHeader =
    "Regenerate application after ICON BUTTON files have been added\r\n"
    "\r\n"
    " MISSING\r\n"
    "  FROM    ITEM #    NAME                                     PATH/FILENAME\r\n"
    "\r\n";

// The size test guards the unsigned subtraction: a 45-character name would otherwise ask for a
// huge number of blanks instead of none.
std::string padded(const std::string& name) {
  return name + std::string(name.size() < 41 ? 41 - name.size() : 0, ' ');
}

struct ReportRun : FragmentRun {
  // The base class, and with it dir, is built before this member. Relative picture names such as
  // "LOGO.PCC" are then looked up in the test's own directory.
  ScopedChdir cwd{dir.path()};
  ItemState& item() { return state().item; }
  std::string report() { return testing::read_file(report_name()); }

  // The current item: a hierarchy item, or viewable item n when n > 0.
  void hierarchy_item(const std::string& name, const std::string& icon) {
    // Clears what an earlier item of the same run left behind, such as a positive viewable number,
    // which would fill the ITEM # column.
    item() = {};
    item().hierarchy.item_name = name;
    item().hierarchy.icon_file = icon;
  }
  // The two records get different names, so a line that took its name from the hierarchy record
  // would show up. An empty `hierarchy_icon` makes the line begin with "Viewable", any other with
  // "Hierarchy".
  void viewable_item(int32_t n, const std::string& name, const std::string& icon,
                     const std::string& hierarchy_icon = "") {
    item() = {};
    item().hierarchy.viewable_number = n;
    item().hierarchy.item_name = "hierarchy name";
    item().hierarchy.icon_file = hierarchy_icon;
    item().viewable.item_number = n;
    item().viewable.item_name = name;
    item().viewable.icon_file = icon;
  }
};

// The number column is nine characters and a blank: 12 is followed by eight blanks, while
// 123456789 fills the column and keeps just the separating blank.
TEST(MissingIconReport, ColumnsOfHierarchyAndViewableItems) {
  struct Case {
    const char* name;
    std::function<void(ReportRun&)> item;
    std::string line;
  };
  const Case cases[] = {
      {"hierarchy item", [](ReportRun& r) { r.hierarchy_item("Intro", "LOGO"); },
       "Hierarchy " + std::string(10, ' ') + padded("Intro") + "LOGO.PCC\r\n"},
      {"viewable item 12", [](ReportRun& r) { r.viewable_item(12, "Picture twelve", "pics\\p12"); },
       "Viewable  12        " + padded("Picture twelve") + "pics\\p12.pcc\r\n"},
      {"viewable item 12 whose hierarchy record names a picture too",
       [](ReportRun& r) { r.viewable_item(12, "Picture twelve", "P12", "HIER"); },
       "Hierarchy 12        " + padded("Picture twelve") + "P12.pcc\r\n"},
      {"nine-digit item number", [](ReportRun& r) { r.viewable_item(123456789, "N", "x.pcc"); },
       "Viewable  123456789 " + padded("N") + "x.pcc\r\n"},
      {"a name longer than its column is not cut",
       [](ReportRun& r) { r.hierarchy_item(std::string(45, 'n'), "L"); },
       "Hierarchy " + std::string(10, ' ') + std::string(45, 'n') + "L.PCC\r\n"},
  };
  for (const Case& c : cases) {
    // A new run for each case starts with a count of zero, so every expected report begins with
    // the header.
    ReportRun run;
    c.item(run);
    testing::measure_item_icon(*run.ctx);
    EXPECT_EQ(run.report(), kHeader + c.line) << c.name;
  }
}

TEST(MissingIconReport, OneHeaderForTheWholeRun) {
  ReportRun run;
  // The count, not the presence of a file, selects create: this old text must be gone after the
  // first missing picture.
  testing::write_file(run.report_name(), "an earlier run's report\r\n");
  run.hierarchy_item("One", "ONE");
  testing::measure_item_icon(*run.ctx);
  const std::string one = "Hierarchy " + std::string(10, ' ') + padded("One") + "ONE.PCC\r\n";
  EXPECT_EQ(run.report(), kHeader + one);

  run.viewable_item(2, "Two", "two");
  testing::measure_item_icon(*run.ctx);
  const std::string two = "Viewable  2         " + padded("Two") + "two.pcc\r\n";
  EXPECT_EQ(run.report(), kHeader + one + two);

  // A name that already has an extension reaches the report unchanged, with no second one added.
  run.hierarchy_item("Three", "c:\\THREE.PCX");
  testing::measure_item_icon(*run.ctx);
  const std::string three =
      "Hierarchy " + std::string(10, ' ') + padded("Three") + "c:\\THREE.PCX\r\n";
  EXPECT_EQ(run.report(), kHeader + one + two + three);
  EXPECT_EQ(run.state().output.missing_icon_count, 3u);
}

TEST(MissingIconReport, RunWithoutMissingPicturesLeavesAnEarlierReport) {
  ReportRun run;
  testing::write_file(run.report_name(), "an earlier run's report\r\n");
  // 128 bytes are enough for a whole picture header, so this icon counts as present; the item
  // without a picture name reports nothing either. With no line to write, the old report is never
  // opened.
  testing::write_file(run.dir.file("LOGO.PCC"), std::string(128, '\0'));
  run.hierarchy_item("Present", "LOGO");
  testing::measure_item_icon(*run.ctx);
  run.hierarchy_item("Text button", "");
  testing::measure_item_icon(*run.ctx);
  EXPECT_EQ(run.report(), "an earlier run's report\r\n");
}

// Opened and closed for every line: the report is complete after each one, and a report
// removed in between is made again without a header.
TEST(MissingIconReport, OpenedAndClosedForEveryLine) {
  testing::MemoryFileSystem memory;
  FragmentRun run(memory);
  run.state().run.project_base_name = "P";
  run.state().item.hierarchy.icon_file = "A";
  record_missing_icon(run.ctx->run_files(), run.state().item.hierarchy, "A.PCC", "a");
  record_missing_icon(run.ctx->run_files(), run.state().item.hierarchy, "B.PCC", "b");
  // The first recorded call is left out of the comparison; the two that remain belong to the
  // report, one for each line.
  const std::vector<std::string> calls(memory.calls.begin() + 1, memory.calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"create P.ERR", "append P.ERR"}));
  EXPECT_EQ(memory.closed, (std::vector<std::string>{"P.ERR", "P.ERR"}));
}

TEST(MissingIconReport, ReportThatCannotBeOpenedEndsWithStatus10) {
  // Count 0 takes the create path and count 1 the append path; both must fail in the same way when
  // the folder does not exist.
  for (uint32_t count : {0u, 1u}) {
    FragmentRun run;
    run.state().run.project_base_name = run.dir.file("no such folder/P");
    run.state().output.missing_icon_count = count;
    try {
      record_missing_icon(run.ctx->run_files(), run.state().item.hierarchy, "A.PCC", "a");
      // Reached only if nothing was thrown; it records a failure but lets the loop go on to the
      // other count.
      ADD_FAILURE() << count << ": the run went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 10) << count;
    }
    EXPECT_EQ(run.out.str(), "Error opening " + run.dir.file("no such folder/P") +
                                 ".ERR to record errors opening Icons!\n")
        << count;
  }
}

// Unlike a failed open, which gives status 10, a failed write is reported through check_written
// and ends with status 1.
TEST(MissingIconReport, WriteErrorEndsThroughTheFatalPause) {
  testing::FailingWriteFileSystem failing(real_file_system(), 1);
  FragmentRun run(failing);
  try {
    record_missing_icon(run.ctx->run_files(), run.state().item.hierarchy, "A.PCC", "a");
    FAIL() << "the run went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  // rfind with position 0 matches at the start only, so this tests a prefix and leaves open what
  // the pause prints after it.
  EXPECT_EQ(run.out.str().rfind("Error writing " + run.report_name() + "\n\n", 0), 0u)
      << run.out.str();
}

}  // namespace
}  // namespace qz
