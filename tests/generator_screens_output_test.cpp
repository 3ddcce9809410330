// End-to-end runs of `generator`: the /debug trace, screens without rows, an empty index,
// a partial last index entry, and the screen side file appended in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator_screens_fixture.h"

namespace qz::testing {
namespace {

TEST(GeneratorOutput, DebugTrace) {
  ScreensRun run;
  const int32_t doc = run.viewable("NOTES.TXT", "Doc");
  run.item("A", "Alpha", doc);
  run.item("B", "Beta", 0);
  run.item("Ba", "Child");
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.generate({"/debug"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "*** screen1 ***\n"
            "  *** row0 ***\n"
            "    *** hierarchy ***\n"
            "      *** level 1 ***\n"
            "      *** rec 0 ***\n"
            "      *** WBS A ***\n"
            "      *** item number hier: 1 - view: 1 ***\n"
            "      *** viewable pathname: NOTES.TXT ***\n"
            "    *** hierarchy ***\n"
            "      *** level 1 ***\n"
            "      *** rec 1 ***\n"
            "      *** WBS B ***\n"
            "*** screen2 ***\n"
            "  *** row0 ***\n"
            "    *** hierarchy ***\n"
            "      *** level 2 ***\n"
            "      *** rec 0 ***\n"
            "      *** WBS A ***\n"
            "      *** item number hier: 1 - view: 1 ***\n"
            "      *** viewable pathname: NOTES.TXT ***\n"
            "*** screen3 ***\n"
            "  *** row0 ***\n"
            "    *** hierarchy ***\n"
            "      *** level 2 ***\n"
            "      *** rec 2 ***\n"
            "      *** WBS Ba ***\n");
  // The same run without the option writes the same application.
  const std::string with_trace = run.output_bytes();
  EXPECT_EQ(run.generate().output, "");
  EXPECT_EQ(run.output_bytes(), with_trace);
}

TEST(GeneratorOutput, ScreenWithoutRows) {
  ScreensRun run;
  run.item("A", "Alpha", 0, "", 0);
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.generate();
  EXPECT_EQ(r.status, 0);
  // The menu entry A/ alone: header, exactly one item (which shows nothing on a menu
  // screen), trailer, side file, closing fragment.
  EXPECT_EQ(run.output(), (Lines{"f01", "f04 start_up", "rows 1", "per row 1", "f05 row 0", "f09 A",
                                 "f03", "f04 side 1", "f05 side 0", "f03 side", "f06", "f04 PNL_A",
                                 "rows 0", "per row 0", "f03", "f04 side 2", "f03 side", "f06"}));
}

TEST(GeneratorOutput, EmptyIndexWritesThePrologueOnly) {
  for (bool spawned : {true, false}) {
    ScreensRun run;
    run.item("0A", "Deleted");  // no entry
    ASSERT_TRUE(run.write());
    ASSERT_EQ(read_file(run.base() + ".qze"), "");
    const ProgramRun r = run.generate(spawned ? Lines{"/SPAWNED"} : Lines{});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(run.output(), (Lines{"f01"}));
    EXPECT_FALSE(file_exists(run.base() + ".qzt"));
  }
}

// An index that ends inside an entry: the partial entry never becomes a screen.
TEST(GeneratorOutput, PartialLastIndexEntry) {
  ScreensRun run;
  run.item("A", "Alpha");
  run.item("B", "Beta");
  ASSERT_TRUE(run.write());
  ASSERT_EQ(run.generate().status, 0);
  const std::string whole = run.output_bytes();
  const std::string index = read_file(run.base() + ".qze");
  for (size_t cut : {size_t{1}, size_t{50}, size_t{107}}) {
    write_file(run.base() + ".qze", index + index.substr(0, cut));
    const ProgramRun r = run.generate();
    EXPECT_EQ(r.status, 0) << cut;
    EXPECT_EQ(run.output_bytes(), whole) << cut;
  }
  // Cut inside the second entry: the first entry's screen ends at the cut.
  write_file(run.base() + ".qze", index.substr(0, 108 + 60));
  EXPECT_EQ(run.generate().status, 0);
  Lines items;
  for (const std::string& l : run.output()) {
    if (l.rfind("f12 ", 0) == 0) items.push_back(l);
  }
  EXPECT_EQ(items, (Lines{"f12 A"}));
}

// The side file is appended in pieces of at most 79 characters, each counted as a line of
// the main output: a fill directive in the closing fragment sees them all.
TEST(GeneratorOutput, LongSideFileLineCountsTwiceBeforeAFill) {
  struct Case {
    size_t length;  // of the side-file line, without its line end
    size_t fill;    // empty lines the fill to a multiple of 20 writes
  };
  // Before the fill: f01, three f04 lines, f05, the item and f03 (7 lines), then the side
  // file: the long line (1, 2 or 3 pieces), f05 side and f03 side.
  const std::vector<Case> cases = {{77, 10}, {78, 10}, {79, 9}, {100, 9}, {157, 9}, {158, 8}};
  for (const Case& c : cases) {
    ScreensRun run;
    run.fragments[4] =
        "1@  f04 \n1%  rows \n1&  per row \n2   " + std::string(c.length, 'x') + "\n";
    run.fragments[6] = "0   fill 20\n1   f06\n";
    run.item("A", "Alpha");
    ASSERT_TRUE(run.write());
    ASSERT_EQ(run.generate().status, 0) << c.length;
    const Lines lines = run.output();
    const Lines side{std::string(c.length, 'x'), "f05 side 0", "f03 side"};
    ASSERT_EQ(lines.size(), 7 + side.size() + c.fill + 1) << c.length;
    EXPECT_EQ(Lines(lines.begin() + 7, lines.begin() + 10), side) << c.length;
    for (size_t i = 10; i < 10 + c.fill; ++i) EXPECT_EQ(lines[i], "") << c.length;
    EXPECT_EQ(lines.back(), "f06") << c.length;
  }
}

}  // namespace
}  // namespace qz::testing
