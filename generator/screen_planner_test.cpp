#include "generator/screen_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/index_cursor.h"
#include "generator/testing/run_steps.h"
#include "generator/testing/screens_test_project.h"

namespace qz {
namespace {

using testing::pcx_header;
using testing::ScreensProject;

constexpr int32_t kEntry = 108;

// The plan that plan_from made last.
ScreenPlan planned;

// Plans the screen that starts at entry `first`, as the screen loop does: the entry read,
// then the plan.
void plan_from(RunContext& ctx, int32_t first) {
  ctx.state.files.index_file->seek(static_cast<uint64_t>(first * kEntry));
  testing::read_next_entry(ctx);
  planned = plan_screen(ctx);
}

// Entries on the planned screen: those before the one that ends at screen_end_pos (a whole
// entry, or the read at the end of the index, which ends 1 behind the file's end).
int32_t entries_on_screen(const RunContext&) {
  return (planned.screen_end_pos - 1 - planned.screen_start_pos) / kEntry;
}

// Text-button items of a group; a name of n characters is (16 (n + 1) + 12) / 640 wide.
void text_items(ScreensProject& p, const std::string& parent, const std::string& lasts,
                const std::string& name = "ABC") {
  for (char c : lasts) p.item(parent + c, name);
}

TEST(SameScreenGroup, KeysAgreeInAllButTheirLastCharacter) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"0000AB", "1111AC", true},   {"0000AB", "0000BB", false}, {"0000A", "1111Z", true},
      {"0000AB", "0000ABC", false}, {"0000", "1111", true},      {"0000AB", "0", false},
      {"0000A/", "0001AB", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_screen_group(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(PlanScreen, GroupOnOneScreen) {
  for (int page_before : {0, 2}) {
    ScreensProject p;
    text_items(p, "", "ABC");
    p.item("AA", "Child");  // another group follows
    RunContext& ctx = p.open();
    ctx.state.counters.group_page = static_cast<int16_t>(page_before);
    plan_from(ctx, 0);
    const ScreenPlan& l = planned;
    EXPECT_EQ(ctx.state.counters.group_page, 0) << page_before;
    EXPECT_EQ(l.screen_page, page_before);
    EXPECT_EQ(l.screen_name, page_before == 0 ? "start_up" : "stcrt_up");
    EXPECT_EQ(entries_on_screen(ctx), 3);
    EXPECT_EQ(l.screen_end_pos, 4 * kEntry);
    EXPECT_EQ(l.grid.metrics.row_count, 1);
    EXPECT_EQ(l.grid.metrics.items_per_row, 3);
    EXPECT_FLOAT_EQ(l.grid.column_width, 0.11875f);
    EXPECT_FLOAT_EQ(l.grid.row_height, 0.05f);
    EXPECT_FLOAT_EQ(planned.grid.row_heights[0], 0.05f);
    EXPECT_EQ(planned.grid.row_heights[1], 0.0f);
    // The entry text and the index file are back at the screen's first entry.
    EXPECT_EQ(ctx.state.entry.entry_text.substr(4), "A");
    EXPECT_EQ(ctx.state.files.index_file->tell(), uint64_t{kEntry});
  }
}

TEST(PlanScreen, GroupAtTheEndOfTheIndex) {
  ScreensProject p;
  text_items(p, "Q", "abcd");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  EXPECT_EQ(planned.screen_end_pos, 4 * kEntry + 1);  // the read at the end
  EXPECT_EQ(planned.screen_name, "PNL_Q");
  EXPECT_EQ(planned.grid.metrics.items_per_row, 4);
}

TEST(PlanScreen, GroupOnTwoScreens) {
  ScreensProject p;
  p.fs.files["I.PCC"] = pcx_header(100, 100);  // 0.3125 x 0.416667: five slots a row
  const std::string lasts = "abcdefghijklmnopqrstuvwxyz";
  for (char c : lasts) p.item(std::string("AB") + c, "N", "I");
  p.item("B", "Other");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  const int32_t first_screen = entries_on_screen(ctx);
  EXPECT_EQ(first_screen, 20);  // four rows of five
  EXPECT_EQ(ctx.state.counters.group_page, 1);
  EXPECT_EQ(l.screen_name, "PNL_AB");
  EXPECT_EQ(l.grid.metrics.items_per_row, 5);
  // The replan that failed on the 21st item had filled a fifth row; the recount of the items
  // kept does not reach it, so it stays a row of the screen (emitted empty).
  EXPECT_EQ(l.grid.metrics.row_count, 5);
  EXPECT_EQ(planned.grid.row_heights[4], l.grid.row_height);

  plan_from(ctx, first_screen);
  EXPECT_EQ(entries_on_screen(ctx), 6);
  EXPECT_EQ(ctx.state.counters.group_page, 0);
  EXPECT_EQ(l.screen_page, 1);
  EXPECT_EQ(l.screen_name, "PNM_AB");
  EXPECT_EQ(l.grid.metrics.row_count, 2);
}

TEST(PlanScreen, WiderItemReplansAndStays) {
  ScreensProject p;
  text_items(p, "A", "ab", "AB");
  p.item("Ac", "A LONGER NAME");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  EXPECT_EQ(entries_on_screen(ctx), 3);
  EXPECT_FLOAT_EQ(l.grid.column_width, static_cast<float>((16 * 14 + 12) / 640.0));
  EXPECT_EQ(l.grid.metrics.items_per_row, 3);
  EXPECT_EQ(ctx.state.counters.group_page, 0);
}

TEST(PlanScreen, WiderItemThatNoLongerFitsIsUndone) {
  ScreensProject p;
  p.fs.files["W.PCC"] = pcx_header(600, 440);  // 1.875 x 1.833333
  text_items(p, "A", "ab", "AB");
  p.item("Ac", "Wide", "W");
  p.item("Ad", "AB");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  EXPECT_EQ(entries_on_screen(ctx), 2);
  EXPECT_EQ(l.screen_end_pos, 3 * kEntry);
  EXPECT_FLOAT_EQ(l.grid.column_width, 0.09375f);  // the narrower columns are kept
  EXPECT_FLOAT_EQ(l.grid.row_height, 0.05f);
  EXPECT_EQ(l.grid.metrics.row_count, 1);
  // The wide item's height still stands in the item table, so the one-row count sees three.
  EXPECT_EQ(l.grid.metrics.items_per_row, 3);
  EXPECT_EQ(ctx.state.counters.group_page, 1);

  // Alone the wide item still does not fit: the next page ends before it too, with the row
  // of the failed replan left standing.
  plan_from(ctx, 2);
  EXPECT_EQ(l.screen_name, "PNM_A");
  EXPECT_EQ(entries_on_screen(ctx), 0);
  EXPECT_EQ(l.grid.metrics.row_count, 1);
  EXPECT_EQ(ctx.state.counters.group_page, 2);
}

TEST(PlanScreen, AllRectangleItems) {
  ScreensProject p;
  for (char c : std::string("abc")) p.item(std::string("A") + c, "R", "", 10);
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  EXPECT_EQ(entries_on_screen(ctx), 3);
  EXPECT_EQ(l.grid.metrics.items_per_row, 1);
  EXPECT_EQ(l.grid.metrics.row_count, 1);
  EXPECT_EQ(l.has_rectangle, 1);
  EXPECT_FLOAT_EQ(l.grid.column_width, 0.001f);
}

// Rectangle items take no slot and never end a screen; the item table does, after 40.
TEST(PlanScreen, MoreThanFortyRectangleItems) {
  ScreensProject p;
  for (int i = 0; i < 45; ++i) p.item(std::string{'A', static_cast<char>('A' + i)}, "R", "", 5);
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  EXPECT_EQ(entries_on_screen(ctx), 40);
  EXPECT_EQ(ctx.state.counters.group_page, 1);
  EXPECT_EQ(planned.grid.metrics.row_count, 1);
  plan_from(ctx, 40);
  EXPECT_EQ(entries_on_screen(ctx), 5);
  EXPECT_EQ(ctx.state.counters.group_page, 0);
  EXPECT_EQ(planned.screen_name, "PNM_A");
}

TEST(PlanScreen, MenuEntryWithFollowers) {
  ScreensProject p;
  const uint32_t menu = p.record("A", "Menu");
  p.entry(menu, "A/");
  text_items(p, "A", "ab");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  EXPECT_EQ(l.is_menu_key, 0);
  EXPECT_EQ(l.screen_start_pos, kEntry);  // the menu entry is not part of the screen
  EXPECT_EQ(ctx.state.entry.entry_text.substr(4), "Aa");
  EXPECT_EQ(l.grid.metrics.items_per_row, 2);
  EXPECT_EQ(l.grid.metrics.row_count, 1);
  EXPECT_EQ(l.screen_name, "PNL_A");
}

TEST(PlanScreen, MenuEntryAlone) {
  ScreensProject p;
  p.entry(p.record("A", "Menu"), "A/");
  p.item("Ba", "Other");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  const ScreenPlan& l = planned;
  EXPECT_EQ(l.is_menu_key, 1);
  EXPECT_EQ(l.screen_start_pos, 0);
  EXPECT_EQ(l.screen_end_pos, 2 * kEntry);
  EXPECT_EQ(ctx.state.entry.entry_text.substr(4), "A/");
  EXPECT_EQ(l.grid.metrics.row_count, 0);
}

struct ViewableCase {
  std::string name;
  std::string pathname;
  int8_t picture_pages;
  bool picture_page;
};

// A viewable entry (key ending in "0") followed by two rectangle items and two buttons.
TEST(PlanScreen, ViewableScreensAndPicturePages) {
  const std::vector<ViewableCase> cases = {
      {"document", "NOTES.TXT", 1, false},
      {".PCX picture with picture pages", "PIC.PCX", 1, true},
      {".pcx picture with picture pages", "pic.pcx", 1, true},
      {".pcx picture without picture pages", "pic.pcx", 0, false},
      {"mixed-case .Pcx", "PIC.Pcx", 1, false},
      {"only the extension", ".PCX", 1, false},
  };
  for (const ViewableCase& c : cases) {
    ScreensProject p;
    const int32_t v = p.viewable_item(c.pathname, "Show");
    p.entry(p.record("A", "Node", v), "A0");
    p.item("Aa", "R", "", 7);
    p.item("Ab", "R", "", 7);
    p.item("Ac", "ABC");
    p.item("Ad", "ABC");
    RunContext& ctx = p.open(c.picture_pages);
    plan_from(ctx, 0);
    const ScreenPlan& l = planned;
    EXPECT_EQ(l.grid.is_viewable_screen, 1) << c.name;
    EXPECT_EQ(l.screen_start_pos, 0) << c.name;
    if (c.picture_page) {
      // The node's item and the rectangle items; the first button opens the next page.
      EXPECT_EQ(entries_on_screen(ctx), 3) << c.name;
      EXPECT_EQ(ctx.state.counters.group_page, 1) << c.name;
      EXPECT_EQ(l.grid.metrics.items_per_row, 1) << c.name;
      EXPECT_EQ(l.grid.metrics.row_count, 1) << c.name;
    } else {
      EXPECT_EQ(entries_on_screen(ctx), 5) << c.name;
      EXPECT_EQ(ctx.state.counters.group_page, 0) << c.name;
      EXPECT_EQ(l.grid.metrics.items_per_row, 2) << c.name;
      EXPECT_GE(l.grid.metrics.grid_top, 1.56f) << c.name;
    }
    EXPECT_EQ(l.screen_name, "PNL_A") << c.name;
  }
}

TEST(PlanScreen, ViewableEntryAloneIsNoPicturePage) {
  ScreensProject p;
  const int32_t v = p.viewable_item("PIC.PCX", "Show");
  p.entry(p.record("A", "Node", v), "A0");
  p.item("B", "Other");
  RunContext& ctx = p.open(1);
  plan_from(ctx, 0);
  EXPECT_EQ(ctx.state.counters.group_page, 0);
  EXPECT_EQ(entries_on_screen(ctx), 1);
  // Nothing was measured: one slot in one row.
  EXPECT_EQ(planned.grid.metrics.items_per_row, 1);
  EXPECT_EQ(planned.grid.metrics.row_count, 1);
}

TEST(PlanScreen, TopLevelPagesAreNamedStartUp) {
  for (int page : {0, 1, 2}) {
    ScreensProject p;
    text_items(p, "", "AB");
    RunContext& ctx = p.open();
    ctx.state.counters.group_page = static_cast<int16_t>(page);
    plan_from(ctx, 0);
    const std::string names[] = {"start_up", "stbrt_up", "stcrt_up"};
    EXPECT_EQ(planned.screen_name, names[page]);
  }
}

// A first item too large for the screen even alone ends the screen before it; the rows that
// the failed replan filled keep their heights.
TEST(PlanScreen, FirstItemTooLargeToFit) {
  ScreensProject p;
  p.fs.files["T.PCC"] = pcx_header(480, 470);  // 1.5 wide, 1.958333 high
  p.item("Aa", "Tall", "T");
  p.item("Ab", "ABC");
  RunContext& ctx = p.open();
  plan_from(ctx, 0);
  EXPECT_EQ(entries_on_screen(ctx), 0);
  EXPECT_EQ(ctx.state.counters.group_page, 1);
  EXPECT_EQ(planned.grid.metrics.row_count, 1);
}

TEST(PlanScreen, SpacingComesFromTheSettings) {
  ScreensProject p;
  text_items(p, "", "A");
  RunContext& ctx = p.open();
  ctx.state.setup.settings.column_gap_tenths = -3;
  ctx.state.setup.settings.row_gap_tenths = 25;
  plan_from(ctx, 0);
  EXPECT_FLOAT_EQ(planned.grid.min_column_gap_chars, -0.3f);
  EXPECT_FLOAT_EQ(planned.grid.row_gap_lines, 2.5f);
}

}  // namespace
}  // namespace qz
