/*
 * Checks write_description in two ways: parsing its output has to give records that encode to the
 * same bytes, and the text itself has to show given fields, their order and the form of an index.
 * The round trip runs on full_project(), which fills the records with awkward bytes and extreme
 * numbers; the other tests build small projects and search the JSON for fragments.
 */
#include "tools/projectfile/description_writer.h"

#include <gtest/gtest.h>

#include "common/hierarchy_record.h"
#include "common/viewable_record.h"
#include "tools/projectfile/description_parser.h"

// GCC 12 at -O3 warns of an overlapping copy inside std::string's operator+ of a literal and a
// temporary string, which cannot overlap (a known false positive of GCC 12).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace qz::projectfile {
namespace {

// Records are compared as the bytes they encode to, so a value changed by the round trip shows as
// it would in the project's files, without a comparison operator on the struct.
std::vector<uint8_t> hierarchy_image(const HierarchyRecord& r) {
  std::vector<uint8_t> b(hierarchy_layout::kSize);
  encode_hierarchy_record(r, b.data());
  return b;
}

std::vector<uint8_t> viewable_image(const ViewableRecord& r) {
  std::vector<uint8_t> b(viewable_layout::kSize);
  encode_viewable_record(r, b.data());
  return b;
}

// Every byte from 1 to 255 in some text field, and extreme numbers everywhere.
ProjectDescription full_project() {
  // The 255 bytes are cut in steps of 60, which gives five hierarchy items, at 0, 60, 120, 180 and
  // 240; the last holds the remaining 15 bytes. item_name takes only 40 of a step's bytes, but
  // icon_file and extra_text_1 take the full 60, so no byte is missed.
  ProjectDescription p;
  p.settings.column_gap_tenths = -128;
  for (size_t i = 0; i < settings_layout::kColourCount; ++i) {
    // Different values, so that two colours written under each other's key would fail the
    // comparison.
    p.settings.colour[i] = static_cast<int8_t>(i * 3);
  }
  p.settings.viewable_picture_pages = 127;
  p.settings.screen_width_px = 32767;
  p.settings.screen_height_px = 8;
  p.settings.row_gap_tenths = 15;
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  for (size_t at = 0; at < bytes.size(); at += 60) {
    HierarchyRecord h;
    h.wbs = "1" + std::to_string(at);
    // The lowest 32-bit number is written as a subtraction because 2147483648 does not fit an int,
    // and a minus sign before it would not change that.
    h.viewable_number = at == 0 ? -2147483647 - 1 : 1;
    h.item_name = bytes.substr(at, 40);
    h.icon_file = bytes.substr(at, 60);
    h.hot_key = bytes[at];
    h.rect_x1 = -32768;
    h.rect_y1 = 32767;
    h.rect_x2 = 1;
    h.rect_y2 = -1;
    h.extra_text_1 = bytes.substr(at, 60);
    h.extra_text_2 = "\x01\x1F\x7F";
    p.hierarchy.push_back(h);
  }
  ViewableRecord v;
  v.item_number = 1;
  // Offset 195 is the byte 196, so these 60 characters are the bytes 196 to 255 and fill the
  // pathname from the upper end of the code page; the label takes 1 to 40, the control characters
  // among them.
  v.pathname = bytes.substr(195, 60);
  v.label = bytes.substr(0, 40);
  v.icon_file = "ICON";
  v.item_name = "\xFF";
  v.hot_key = '\xE1';
  v.extra_number_1 = -2147483647 - 1;
  v.extra_number_2 = 2147483647;
  v.extra_number_3 = -1;
  v.flags = 0xFF;
  p.viewable_items.push_back(v);
  return p;
}

TEST(DescriptionWriter, ParsingTheWrittenDescriptionGivesTheSameRecords) {
  const ProjectDescription project = full_project();
  const auto parsed = parse_description(write_description(project, nullptr));
  // The message after << is evaluated only when the assertion fails, so errors[0] is not read from
  // an empty list. The test has to stop here on an error, as the records compared below would mean
  // nothing.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  const auto& back = parsed.description;
  uint8_t a[settings_layout::kSize], b[settings_layout::kSize];
  encode_settings(project.settings, a);
  encode_settings(back.settings, b);
  EXPECT_EQ(std::vector<uint8_t>(a, a + sizeof a), std::vector<uint8_t>(b, b + sizeof b));
  // A fatal check, because the loop indexes both lists by the same i.
  ASSERT_EQ(back.hierarchy.size(), project.hierarchy.size());
  for (size_t i = 0; i < project.hierarchy.size(); ++i) {
    EXPECT_EQ(hierarchy_image(back.hierarchy[i]), hierarchy_image(project.hierarchy[i]))
        << "hierarchy item " << i + 1;
  }
  ASSERT_EQ(back.viewable_items.size(), 1u);
  EXPECT_EQ(viewable_image(back.viewable_items[0]), viewable_image(project.viewable_items[0]));
}

TEST(DescriptionWriter, WritesEveryFieldInRecordOrder) {
  ProjectDescription p;
  p.settings.screen_width_px = 640;
  HierarchyRecord h;
  h.wbs = "1";
  // 0x82 is "é" in code page 437; the search below expects it as UTF-8, which shows that the text
  // was converted and not copied.
  h.item_name = "Caf\x82";
  h.hot_key = 'C';
  p.hierarchy.push_back(h);
  const std::string json = write_description(p, nullptr);
  EXPECT_NE(json.find(R"("item_name": "Café")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("hot_key": "C")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("viewable_items": [])"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"index\""), std::string::npos) << json;
  const char* const order[] = {"\"settings\"",
                               "\"column_gap_tenths\"",
                               "\"colour_1\"",
                               "\"colour_6\"",
                               "\"viewable_picture_pages\"",
                               "\"screen_width_px\"",
                               "\"screen_height_px\"",
                               "\"row_gap_tenths\"",
                               "\"hierarchy\"",
                               "\"wbs\"",
                               "\"viewable_number\"",
                               "\"item_name\"",
                               "\"icon_file\"",
                               "\"hot_key\"",
                               "\"rect_x1\"",
                               "\"rect_y2\"",
                               "\"extra_text_1\"",
                               "\"extra_text_2\"",
                               "\"viewable_items\""};
  // Each search starts where the key before it was found, so a key written too early is not found
  // again and fails. viewable_items is empty here, so names that both record types use, such as
  // "icon_file", can only match in the hierarchy item.
  size_t at = 0;
  for (const char* key : order) {
    const size_t found = json.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  EXPECT_EQ(json.back(), '\n');
}

TEST(DescriptionWriter, EmptyHotKeyIsAnEmptyText) {
  ProjectDescription p;
  // A record left at its defaults: hot_key must still be written, with nothing between its quotes.
  p.hierarchy.push_back({});
  EXPECT_NE(write_description(p, nullptr).find(R"("hot_key": "")"), std::string::npos);
}

TEST(DescriptionWriter, IndexIsListedWithItsForm) {
  ProjectDescription p;
  // The project has no records, so "record_number" and "entry_code" can only come from the index.
  IndexListing binary{IndexForm::kBinary, {{"", 1, 0, 1, "1"}}};
  const std::string b = write_description(p, &binary);
  EXPECT_NE(b.find(R"("form": "binary")"), std::string::npos) << b;
  EXPECT_NE(b.find(R"("record_number": 0)"), std::string::npos) << b;
  EXPECT_EQ(b.find("entry_code"), std::string::npos) << b;
  IndexListing text{IndexForm::kText, {{"0HJP", 1, 0, 0, "1"}}};
  const std::string t = write_description(p, &text);
  EXPECT_NE(t.find(R"("form": "text")"), std::string::npos) << t;
  EXPECT_NE(t.find(R"("entry_code": "0HJP")"), std::string::npos) << t;
  // A listing without entries that is passed in still gets its "index" object, unlike a null
  // pointer, which leaves the key out.
  IndexListing empty;
  EXPECT_NE(write_description(p, &empty).find(R"("form": "empty")"), std::string::npos);
}

}  // namespace
}  // namespace qz::projectfile
