/*
 * Checks the trace wrapper, the file sink and the headless display without a terminal. The first
 * test puts the wrapper around a headless display, collects the lines in a vector and compares
 * them all at once, so a missing, extra or reordered line fails it. The sink is tested on files in
 * a temporary folder, and the headless display on string streams whose remaining bytes show what
 * each wait took.
 */
#include "generator/display/display_trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "generator/display/headless_display.h"

namespace qz {
namespace {

TEST(DisplayTrace, OneLinePerCallInTheFormsOfTheService) {
  // The one byte answers the button's wait as a key other than ESCAPE. The later key wait then
  // meets the end of the input and still returns.
  std::istringstream keys("x");
  HeadlessDisplay headless(keys);
  std::vector<std::string> lines;
  TracingDisplay d(headless, [&](const std::string& l) { lines.push_back(l); });
  d.start();
  d.set_mode(0);
  const DisplayInfo info = d.query();
  d.set_save_buffer(4480);
  d.open_window({1, 1, 38, 6});
  d.close_window({-3, 250, 80, 7});
  d.open_alert_window({26, 0, 80, 7});
  d.write_text(27, 31, "with blanks  ");
  d.prepare_button_first();
  d.prepare_button_second();
  d.define_button(23, 70, " ESCAPE ");
  EXPECT_EQ(d.wait_for_button(23, 70), 0);
  d.status();
  d.wait_for_key();
  d.finish(2);  // the status reaches the service, which puts the display back
  EXPECT_EQ(info.depth_factor, 1);
  // The comparison is exact: -3 keeps its sign, 250 is not wrapped, and the blanks at the end of
  // the text count.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "07", "03 AL=0", "23", "2E size=4480", "20 BH=1 BL=1 CX=38 DX=6",
                "1D BH=-3 BL=250 CX=80 DX=7", "1F BH=26 BL=0 CX=80 DX=7",
                "47 BH=27 BL=31 DH=0 text=with blanks  ", "79", "77",
                "C2 BH=23 BL=70 DL=0 AL=8 text= ESCAPE ",
                "1E DH=23 DL=70 BH=1 BL=1 AL=1 CH=1 CL=1 SI=2 DI=10", "6A", "02", "09 status=2"}));
}

TEST(DisplayTrace, FileSinkAppendsLinesWithLineFeeds) {
  testing::TempDir dir;
  const std::string log = dir.file("display.log");
  // Text already in the file tells appending from truncating.
  testing::write_file(log, "earlier\n");
  {
    auto sink = append_lines_to_file(log);
    ASSERT_TRUE(sink);
    sink("07");
    sink("03 AL=0");
  }
  EXPECT_EQ(testing::read_file(log), "earlier\n07\n03 AL=0\n");

  // The file is made only when the first line comes; one that cannot be made is left untraced.
  const std::string fresh = dir.file("fresh.log");
  auto unused = append_lines_to_file(fresh);
  EXPECT_FALSE(testing::file_exists(fresh));
  auto nowhere = append_lines_to_file(dir.file("no/such/folder/log"));
  nowhere("07");
  EXPECT_FALSE(testing::file_exists(dir.file("no/such/folder/log")));
}

TEST(HeadlessDisplay, KeysAreBytesOfTheInput) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<int> answers;  // AL of successive waits for the button
  };
  // One wait takes one byte, so a cursor key's three bytes answer three waits: 1 for the ESCAPE
  // byte, then 0 for each of the other two. The empty input must answer twice, since its end stays
  // in force.
  const Case cases[] = {
      {"ESCAPE finishes", "\x1b", {1}},
      {"other bytes do not", "a\r\n\x1b", {0, 0, 0, 1}},
      {"the end of the input finishes", "", {1, 1}},
      {"a cursor key is ESCAPE and more", "\x1b[A", {1, 0, 0}},
  };
  for (const Case& c : cases) {
    std::istringstream keys(c.input);
    HeadlessDisplay d(keys);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(d.wait_for_button(23, 70), c.answers[i]) << c.name << " wait " << i;
      EXPECT_EQ(d.status().reports_finish, 0) << c.name;
    }
  }
  std::istringstream keys("ab");
  HeadlessDisplay d(keys);
  d.wait_for_key();
  EXPECT_EQ(keys.get(), 'b') << "the pause takes one byte";
  // The first wait took 'a' and the check above took 'b', so this wait already meets the end.
  d.wait_for_key();
  d.wait_for_key();  // the end of the input counts as a key
  const DisplayInfo info = d.query();
  EXPECT_EQ(info.rows, 25);
  EXPECT_EQ(info.columns, 80);
  EXPECT_EQ(info.width_px, 640);
  EXPECT_EQ(info.height_px, 200);
  EXPECT_EQ(info.unused, 0);
  EXPECT_EQ(info.depth_factor, 1);
}

}  // namespace
}  // namespace qz
