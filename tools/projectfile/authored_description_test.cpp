/*
 * Tests the writer mainly by a round trip: a description is written as text, parsed again and
 * compared record by record. Other tests look for exact pieces of the text, since a round trip
 * would not notice changes in layout or needless fields. They share sample(), whose records mix
 * set and unset fields.
 */
#include "tools/projectfile/authored_description.h"

#include <gtest/gtest.h>

#include "tools/projectfile/description_parser.h"

namespace qz::projectfile {
namespace {

// Compares field by field and gives one bool, so a failure shows the record's index but not the
// field. A new field has to be added here, or the round trip will not cover it.
bool same(const HierarchyRecord& a, const HierarchyRecord& b) {
  return a.wbs == b.wbs && a.viewable_number == b.viewable_number && a.item_name == b.item_name &&
         a.icon_file == b.icon_file && a.hot_key == b.hot_key && a.rect_x1 == b.rect_x1 &&
         a.rect_y1 == b.rect_y1 && a.rect_x2 == b.rect_x2 && a.rect_y2 == b.rect_y2 &&
         a.extra_text_1 == b.extra_text_1 && a.extra_text_2 == b.extra_text_2;
}

bool same(const ViewableRecord& a, const ViewableRecord& b) {
  return a.item_number == b.item_number && a.pathname == b.pathname && a.label == b.label &&
         a.icon_file == b.icon_file && a.item_name == b.item_name && a.hot_key == b.hot_key &&
         a.extra_number_1 == b.extra_number_1 && a.extra_number_2 == b.extra_number_2 &&
         a.extra_number_3 == b.extra_number_3 && a.flags == b.flags;
}

AuthoredDescription sample() {
  AuthoredDescription d;
  d.comment = "Made for a test: \"quotes\" and a \\ backslash";
  // Parsing an empty object supplies the default settings; the two changed below show that values
  // other than the defaults survive.
  d.project = parse_description("{}").description;
  d.project.settings.screen_width_px = 800;
  d.project.settings.colour[5] = 2;
  HierarchyRecord group;
  group.wbs = "1";
  // A hex escape runs on as long as hex digits follow; the space and the "w" end these two.
  group.item_name = "Caf\x82 \"Zur M\x94we\"";  // Café "Zur Möwe" in code page 437
  group.icon_file = "icons/CAFE.PCC";
  group.hot_key = 'C';
  HierarchyRecord picture;
  picture.wbs = "1A";
  picture.viewable_number = 1;
  picture.item_name = "Menu";
  picture.hot_key = '\x82';
  // Only two of the four corners are set, one of them negative; the other two are left out of the
  // text and must read back as zero.
  picture.rect_x1 = -5;
  picture.rect_y2 = 300;
  picture.extra_text_1 = "back\\slash";
  HierarchyRecord action;
  action.wbs = "2";
  // A negative number must be written too, since only zero is left out.
  action.viewable_number = -1;
  d.project.hierarchy = {group, picture, action};
  ViewableRecord menu;
  menu.item_number = 1;
  menu.pathname = "pictures/MENU.PCX";
  menu.label = "Menu";
  menu.icon_file = "icons/MENU.PCC";
  menu.extra_number_3 = -7;
  menu.flags = 0x81;
  ViewableRecord odd;
  odd.item_number = 0;  // not its position: written, so that it reads back the same
  odd.pathname = "documents/A.TXT";
  d.project.viewable_items = {menu, odd};
  // Two comments for three items: the last item lies beyond the list and must get no comment.
  d.hierarchy_comments = {"a group", ""};
  d.viewable_comments = {"", "numbered 0"};
  return d;
}

TEST(AuthoredDescription, ReadsBackIntoTheSameRecords) {
  const AuthoredDescription d = sample();
  const std::string text = write_authored_description(d);
  const ParsedDescription parsed = parse_description(text);
  // The message after << is evaluated only when the check fails, so errors[0] is not touched while
  // the list is empty.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0] << "\n" << text;
  const ProjectDescription& p = parsed.description;
  EXPECT_EQ(p.settings.screen_width_px, 800);
  EXPECT_EQ(p.settings.colour[5], 2);
  EXPECT_EQ(p.settings.row_gap_tenths, d.project.settings.row_gap_tenths);
  ASSERT_EQ(p.hierarchy.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(same(p.hierarchy[i], d.project.hierarchy[i])) << i;
  ASSERT_EQ(p.viewable_items.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(same(p.viewable_items[i], d.project.viewable_items[i])) << i;
  }
}

TEST(AuthoredDescription, WritesAnItemALineWithTheFieldsItSets) {
  const std::string text = write_authored_description(sample());
  // The last record has no comma after it, and neither its unset fields nor an empty comment
  // appear.
  EXPECT_NE(text.find("\n    {\"wbs\": \"2\", \"viewable_number\": -1}\n  ],"), std::string::npos)
      << text;
  // Expects UTF-8 letters in place of the code page 437 bytes, with the quotes inside the name
  // escaped.
  EXPECT_NE(text.find("\n    {\"wbs\": \"1\", \"item_name\": \"Café \\\"Zur Möwe\\\"\", "
                      "\"icon_file\": \"icons/CAFE.PCC\", \"hot_key\": \"C\", "
                      "\"comment\": \"a group\"},\n"),
            std::string::npos)
      << text;
  // The first viewable item is numbered by its position: no item_number.
  EXPECT_NE(text.find("\n    {\"pathname\": \"pictures/MENU.PCX\", \"label\": \"Menu\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"item_number\": 0, \"pathname\": \"documents/A.TXT\""), std::string::npos)
      << text;
}

TEST(AuthoredDescription, AnEmptyProjectIsStillADescription) {
  AuthoredDescription d;
  d.project = parse_description("{}").description;
  const std::string text = write_authored_description(d);
  const ParsedDescription parsed = parse_description(text);
  EXPECT_TRUE(parsed.errors.empty()) << text;
  // The brackets must close at once, with no line break between them.
  EXPECT_NE(text.find("\"hierarchy\": [],"), std::string::npos) << text;
  // Searches the whole text, so neither an empty description comment nor an item's may leave a
  // "comment" field behind.
  EXPECT_EQ(text.find("comment"), std::string::npos) << text;
}

}  // namespace
}  // namespace qz::projectfile
