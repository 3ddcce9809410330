// End-to-end runs of `generator` over small projects: how the screen planner divides the
// groups of the hierarchy into screens, pages and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "generator_screens_fixture.h"

namespace qz::testing {
namespace {

// The lines that start with `prefix`.
Lines starting_with(const Lines& lines, const std::string& prefix) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  }
  return out;
}

// The screen names, each with the following-page fragment when the screen has one.
Lines screens_and_pages(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    const bool screen = l.rfind("f04 ", 0) == 0 && l.rfind("f04 side", 0) != 0;
    if (screen || l == "f02" || l == "f18" || l == "f19") out.push_back(l);
  }
  return out;
}

TEST(GeneratorScreens, GroupOnOneScreen) {
  ScreensRun run;
  run.item("A", "Alpha");
  run.item("B", "Beta");
  run.item("C", "Gamma");
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.generate();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(run.output(),
            (Lines{"f01", "f04 start_up", "rows 1", "per row 3", "f05 row 0", "f12 A", "f12 B",
                   "f12 C", "f03", "f04 side 1", "f05 side 0", "f03 side", "f06"}));
  // The side file keeps the last screen's deferred lines.
  EXPECT_EQ(read_file(run.base() + ".qzt"), "f04 side 1\r\nf05 side 0\r\nf03 side\r\n");
}

TEST(GeneratorScreens, GroupOnTwoScreensThenTheNextGroup) {
  ScreensRun run;
  write_file(run.dir.file("I.PCC"), pcx_header(100, 100));  // five to a row, four rows
  run.item("A", "Alpha");
  for (char c = 'a'; c <= 'z'; ++c) run.item(std::string("A") + c, "N", -1, "I");
  run.item("B", "Beta");
  run.item("Ba", "N");
  ASSERT_TRUE(run.write());
  const ProgramRun r = run.generate();
  EXPECT_EQ(r.status, 0);
  const Lines lines = run.output();
  EXPECT_EQ(screens_and_pages(lines),
            (Lines{"f04 start_up", "f04 PNL_A", "f02", "f04 PNM_A", "f04 PNL_B"}));
  EXPECT_EQ(starting_with(lines, "f11 ").size(), 26u);
  // The first page: four rows of five, and the fifth row the failed fit left behind, empty.
  EXPECT_EQ(starting_with(lines, "rows "), (Lines{"rows 1", "rows 5", "rows 2", "rows 1"}));
  const auto fifth = std::find(lines.begin(), lines.end(), "f05 row 4");
  ASSERT_NE(fifth, lines.end());
  // Then the following-page fragment, its marker line first.
  EXPECT_EQ(*(fifth + 1), "       ,x0.7500");
  EXPECT_EQ(*(fifth + 2), "f02");
}

TEST(GeneratorScreens, TopLevelPagesStartUpAndStbrtUp) {
  ScreensRun run;
  write_file(run.dir.file("I.PCC"), pcx_header(100, 100));
  for (char c = 'a'; c <= 'z'; ++c) run.item(std::string(1, c), "N", -1, "I");
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  EXPECT_EQ(screens_and_pages(run.output()), (Lines{"f04 start_up", "f02", "f04 stbrt_up"}));
}

TEST(GeneratorScreens, WiderItemReplansThenIsUndone) {
  ScreensRun run;
  write_file(run.dir.file("W.PCC"), pcx_header(600, 440));  // too large even alone
  write_file(run.dir.file("M.PCC"), pcx_header(200, 20));
  run.item("A", "Alpha");
  run.item("Aa", "AB");
  run.item("Ab", "AB");
  run.item("Ac", "Medium", -1, "M");  // wider: every column widens, and it still fits
  run.item("Ad", "Wide", -1, "W");    // wider still: the grid no longer fits
  run.item("Ae", "AB");
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  const Lines lines = run.output();
  EXPECT_EQ(screens_and_pages(lines),
            (Lines{"f04 start_up", "f04 PNL_A", "f02", "f04 PNM_A", "f02", "f04 PNN_A"}));
  // PNL_A keeps the columns of Ac: three slots of its width (the wide item's height, left in
  // the item table, makes four items, more than the slots).
  EXPECT_EQ(starting_with(lines, "per row "),
            (Lines{"per row 1", "per row 3", "per row 1", "per row 1"}));
  // PNM_A: the wide item alone does not fit; its rows emit nothing, so it is emitted once.
  const auto pnm = std::find(lines.begin(), lines.end(), "f04 PNM_A");
  ASSERT_NE(pnm, lines.end());
  EXPECT_EQ(Lines(pnm, pnm + 7), (Lines{"f04 PNM_A", "rows 1", "per row 1", "f05 row 0", "f11 Ad",
                                        "       ,x0.7500", "f02"}));
  EXPECT_EQ(starting_with(lines, "f12 "), (Lines{"f12 A", "f12 Aa", "f12 Ab", "f12 Ae"}));
}

TEST(GeneratorScreens, AllRectangleScreen) {
  ScreensRun run;
  run.item("A", "Alpha");
  for (char c : std::string("abc")) run.item(std::string("A") + c, "R", -1, "", 10);
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  const Lines lines = run.output();
  const auto pnl = std::find(lines.begin(), lines.end(), "f04 PNL_A");
  ASSERT_NE(pnl, lines.end());
  EXPECT_EQ(Lines(pnl, pnl + 8), (Lines{"f04 PNL_A", "rows 1", "per row 1", "f05 row 0", "f10 Aa",
                                        "f10 Ab", "f10 Ac", "f03"}));
}

TEST(GeneratorScreens, MoreThanFortyRectangleItems) {
  ScreensRun run;
  run.item("A", "Alpha");
  for (int i = 0; i < 45; ++i) {
    run.item(std::string{'A', static_cast<char>('A' + i)}, "R", -1, "", 3);
  }
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  const Lines lines = run.output();
  EXPECT_EQ(screens_and_pages(lines), (Lines{"f04 start_up", "f04 PNL_A", "f02", "f04 PNM_A"}));
  EXPECT_EQ(starting_with(lines, "f10 ").size(), 45u);
  const auto pnm = std::find(lines.begin(), lines.end(), "f04 PNM_A");
  EXPECT_EQ(std::count(lines.begin(), pnm, "f10 AA") + std::count(pnm, lines.end(), "f10 Al"),
            2);  // AA ... on the first page (40 items), Al (the 44th) on the second
}

TEST(GeneratorScreens, MenuEntriesWithAndWithoutFollowers) {
  ScreensRun run;
  write_file(run.dir.file("ICON.PCC"), pcx_header(40, 40));
  run.item("A", "Alpha", 0);
  run.item("Aa", "Child");
  run.item("Ab", "Child");
  run.item("B", "Beta", 0);
  run.item("C", "Gamma", 0, "ICON");
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  // A's menu entry is skipped for its children; B's and C's menu entries stand alone on a
  // screen without rows, where only an item with an icon shows.
  EXPECT_EQ(
      run.output(),
      (Lines{"f01",        "f04 start_up", "rows 1",     "per row 3",  "f05 row 0",  "f09 A",
             "f09 B",      "f08 C",        "f03",        "f04 side 1", "f05 side 0", "f03 side",
             "f06",        "f04 PNL_A",    "rows 1",     "per row 2",  "f05 row 0",  "f12 Aa",
             "f12 Ab",     "f03",          "f04 side 2", "f05 side 0", "f03 side",   "f06",
             "f04 PNL_B",  "rows 0",       "per row 0",  "f03",        "f04 side 3", "f03 side",
             "f06",        "f04 PNL_C",    "rows 0",     "per row 0",  "f08 C",      "f03",
             "f04 side 4", "f03 side",     "f06"}));
}

struct PictureCase {
  std::string name;
  std::string pathname;
  int8_t picture_pages;
  Lines screens;  // screen names with their trailer fragments
  Lines items;    // item lines from PNL_A on
};

TEST(GeneratorScreens, ViewableScreensAndPicturePages) {
  const std::vector<PictureCase> cases = {
      {".PCX with picture pages: a page of the picture and its rectangles",
       "PIC.PCX",
       1,
       {"f04 start_up", "f04 PNL_A", "f02", "f04 PNM_A"},
       {"f16 A", "f10 Aa", "f10 Ab", "f12 Ac", "f12 Ad"}},
      {".pcx without picture pages: an ordinary viewable screen",
       "pic.pcx",
       0,
       {"f04 start_up", "f04 PNL_A"},
       {"f16 A", "f10 Aa", "f10 Ab", "f12 Ac", "f12 Ad"}},
      {".Pcx is a document",
       "PIC.Pcx",
       1,
       {"f04 start_up", "f04 PNL_A", "f19"},
       {"f17 A", "f10 Aa", "f10 Ab", "f12 Ac", "f12 Ad"}},
  };
  for (const PictureCase& c : cases) {
    ScreensRun run;
    run.settings.viewable_picture_pages = c.picture_pages;
    const int32_t v = run.viewable(c.pathname, "Show");
    run.item("A", "Alpha", v);
    run.item("Aa", "R", -1, "", 5);
    run.item("Ab", "R", -1, "", 5);
    run.item("Ac", "N");
    run.item("Ad", "N");
    ASSERT_TRUE(run.write()) << c.name;
    const ProgramRun r = run.generate();
    EXPECT_EQ(r.status, 0) << c.name;
    const Lines lines = run.output();
    EXPECT_EQ(screens_and_pages(lines), c.screens) << c.name;
    Lines items;
    const auto pnl = std::find(lines.begin(), lines.end(), "f04 PNL_A");
    for (auto it = pnl; it != lines.end(); ++it) {
      const bool own =
          it->rfind("f03", 0) == 0 || it->rfind("f04", 0) == 0 || it->rfind("f05", 0) == 0;
      if (it->size() > 4 && (*it)[0] == 'f' && (*it)[3] == ' ' && !own) {
        items.push_back(*it);
      }
    }
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_EQ(starting_with(lines, "f15 "), (Lines{"f15 A"})) << c.name;
  }
}

}  // namespace
}  // namespace qz::testing

namespace qz::testing {
namespace {

// The page names of a group count its pages in their third byte, "start_up" from 'a': page 158
// is the last one whose name is whole. A group of one more page (possible only with duplicate
// WBS codes) is reported once, the generation goes on, and the run ends with status 2, so the
// last good application stays in place.
TEST(GeneratorLayout, PageNamesThatRunOut) {
  const auto group_of = [](size_t items) {
    auto run = std::make_unique<ScreensRun>();
    for (size_t i = 0; i < items; ++i) run->item("A", "Alpha");
    run->fragments[4] = "1@  \n";
    for (int i = 7; i <= 17; ++i) run->fragments[i] = "";
    return run;
  };
  // These small buttons fill a page up to the planner's table of 40 items.
  constexpr size_t per_page = 40;
  auto probe = group_of(2 * per_page + 1);
  ASSERT_TRUE(probe->write());
  ASSERT_EQ(probe->generate().status, 0);
  const Lines names = probe->output();
  ASSERT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& l) { return l.rfind("st", 0) == 0; }),
            3);

  struct Case {
    const char* name;
    size_t items;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"159 pages", 159 * per_page, 0, ""},
      {"160 pages", 159 * per_page + 1, 2, "Too many pages for screen start_up\n\n"},
      {"420 pages: reported once", 420 * per_page, 2, "Too many pages for screen start_up\n\n"},
  };
  for (const Case& c : cases) {
    auto run = group_of(c.items);
    ASSERT_TRUE(run->write()) << c.name;
    write_file(run->base() + ".qzs", "the last good application");
    const ProgramRun r = run->generate();
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    if (c.status == 0) {
      Lines pages;
      for (const std::string& l : run->output()) {
        if (l.rfind("st", 0) == 0) pages.push_back(l);
      }
      ASSERT_EQ(pages.size(), 159u) << c.name;
      EXPECT_EQ(pages.back(), "st\xFFrt_up") << c.name << ": the last page";
    } else {
      EXPECT_EQ(run->output_bytes(), "the last good application") << c.name;
    }
  }
}

}  // namespace
}  // namespace qz::testing
