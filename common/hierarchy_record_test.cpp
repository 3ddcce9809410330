/*
 * Checks the hierarchy record's byte layout, its text field limits and the small predicates on it.
 * Records are built as raw bytes at literal offsets instead of the layout constants, so a constant
 * changed by mistake makes a test fail. Decoding is compared with known values, and encoding with
 * the bytes the record came from.
 */
#include "common/hierarchy_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz {
namespace {

// The negative number and the negative edge check that signs survive: FE FF FF FF must come back
// as -2, and FB FF as -5, not 65531.
TEST(HierarchyRecord, DecodesFieldsAtTheirOffsets) {
  uint8_t b[340] = {};
  std::memcpy(b + 0, "1.2", 3);
  b[102] = 0xFE;
  b[103] = 0xFF;
  b[104] = 0xFF;
  b[105] = 0xFF;  // -2
  std::memcpy(b + 106, "Name", 4);
  std::memcpy(b + 147, "PICS\\LOGO", 9);
  b[208] = 'h';
  b[209] = 'X';  // reserved, never read
  b[210] = 0xFB;
  b[211] = 0xFF;  // -5
  b[212] = 0x10;
  b[213] = 0x01;  // 272
  b[214] = 0x80;
  b[215] = 0x02;  // 640
  b[216] = 0xE0;
  b[217] = 0x01;  // 480
  std::memcpy(b + 218, "extra one", 9);
  std::memcpy(b + 279, "extra two", 9);

  HierarchyRecord r = decode_hierarchy_record(b);
  EXPECT_EQ(r.wbs, "1.2");
  EXPECT_EQ(r.viewable_number, -2);
  EXPECT_EQ(r.item_name, "Name");
  EXPECT_EQ(r.icon_file, "PICS\\LOGO");
  EXPECT_EQ(r.hot_key, 'h');
  EXPECT_EQ(r.rect_x1, -5);
  EXPECT_EQ(r.rect_y1, 272);
  EXPECT_EQ(r.rect_x2, 640);
  EXPECT_EQ(r.rect_y2, 480);
  EXPECT_EQ(r.extra_text_1, "extra one");
  EXPECT_EQ(r.extra_text_2, "extra two");

  // Left uninitialised, so the comparison below also shows that the encoder sets all 340 bytes.
  uint8_t again[340];
  encode_hierarchy_record(r, again);
  // The decoder drops the 'X' put here and the encoder writes 0, so the expected bytes need the
  // same 0.
  b[209] = 0;
  EXPECT_EQ(std::memcmp(b, again, 340), 0);
}

// With no NUL anywhere in the record, a text field that ran past its width would swallow the bytes
// of the next one and come out longer than expected.
TEST(HierarchyRecord, FieldWithoutNulEndsAtItsWidth) {
  uint8_t b[340];
  std::memset(b, 'A', sizeof b);
  HierarchyRecord r = decode_hierarchy_record(b);
  EXPECT_EQ(r.wbs.size(), 102u);
  EXPECT_EQ(r.item_name.size(), 41u);
  EXPECT_EQ(r.icon_file.size(), 61u);
  EXPECT_EQ(r.extra_text_2.size(), 61u);
}

// A record decoded into one that held another record's fields, longer ones and shorter ones,
// holds exactly what a fresh decode gives: nothing of the fields before is left.
TEST(HierarchyRecord, DecodedIntoARecordThatHeldAnother) {
  // No NUL anywhere, so the text fields are at their full widths and the numbers are non-zero.
  uint8_t full[340];
  std::memset(full, 'A', sizeof full);
  uint8_t sparse[340] = {};
  std::memcpy(sparse + 0, "B", 1);
  std::memcpy(sparse + 106, "Short", 5);
  sparse[102] = 0xFF;
  sparse[103] = 0xFF;
  sparse[104] = 0xFF;
  sparse[105] = 0xFF;  // -1
  // Each pair is decoded in turn into one record. Going from full to sparse, the WBS code has to
  // shrink from 102 characters to 1 and the rectangle has to return to zero.
  const uint8_t* orders[][2] = {{full, sparse}, {sparse, full}, {sparse, sparse}};
  for (const auto& order : orders) {
    HierarchyRecord r;
    decode_hierarchy_record_into(order[0], r);
    decode_hierarchy_record_into(order[1], r);
    const HierarchyRecord fresh = decode_hierarchy_record(order[1]);
    uint8_t got[340];
    uint8_t expected[340];
    // Comparing the encoded bytes covers the numbers and the hot key, which have no check of their
    // own below.
    encode_hierarchy_record(r, got);
    encode_hierarchy_record(fresh, expected);
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
    EXPECT_EQ(r.wbs, fresh.wbs);
    EXPECT_EQ(r.item_name, fresh.item_name);
    EXPECT_EQ(r.icon_file, fresh.icon_file);
    EXPECT_EQ(r.extra_text_1, fresh.extra_text_1);
    EXPECT_EQ(r.extra_text_2, fresh.extra_text_2);
  }
}

// Negative edges are what separates the two predicates: an x1 of -5 counts as a rectangle for
// has_rectangle but not for has_positive_rectangle.
TEST(HierarchyRecord, RectangleTestsOfGeneratorAndIndexer) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    bool any_nonzero, any_positive;
  };
  const Case cases[] = {
      {"all zero", 0, 0, 0, 0, false, false},
      {"one negative", -5, 0, 0, 0, true, false},
      {"all negative", -1, -1, -1, -1, true, false},
      {"one positive", 0, 0, 0, 7, true, true},
  };
  for (const Case& c : cases) {
    HierarchyRecord r;
    r.rect_x1 = c.x1;
    r.rect_y1 = c.y1;
    r.rect_x2 = c.x2;
    r.rect_y2 = c.y2;
    EXPECT_EQ(has_rectangle(r), c.any_nonzero) << c.name;
    EXPECT_EQ(has_positive_rectangle(r), c.any_positive) << c.name;
  }
}

// The empty code checks that the first character is not looked at when there is none, and "10"
// that a zero further on does not count.
TEST(HierarchyRecord, DeletedWhenWbsBeginsWithZero) {
  HierarchyRecord r;
  r.wbs = "0X";
  EXPECT_TRUE(is_deleted(r));
  r.wbs = "";
  EXPECT_FALSE(is_deleted(r));
  r.wbs = "10";
  EXPECT_FALSE(is_deleted(r));
}

}  // namespace
}  // namespace qz
