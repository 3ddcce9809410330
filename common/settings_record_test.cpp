/*
 * Decodes a hand-written record, encodes it again, and then decodes every shorter length of
 * another record.
 */
#include "common/settings_record.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(SettingsRecord, DecodesFieldsAtTheirOffsets) {
  // 0xAA fills the offsets that belong to no field; 0x80 0x02 is 0x0280, or 640, and 0x5E 0x01 is
  // 0x015E, or 350.
  const uint8_t b[18] = {0xAA, 3,    0xAA, 1,    2,    3,    4,  5,    15,
                         1,    0x80, 0x02, 0x5E, 0x01, 0xAA, 12, 0xAA, 0xAA};
  Settings s = decode_settings(b, sizeof b);
  EXPECT_EQ(s.column_gap_tenths, 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.colour[i], i + 1);
  EXPECT_EQ(s.colour[5], 15);
  EXPECT_EQ(s.viewable_picture_pages, 1);
  EXPECT_EQ(s.screen_width_px, 640);
  EXPECT_EQ(s.screen_height_px, 350);
  EXPECT_EQ(s.row_gap_tenths, 12);
  uint8_t again[18];
  encode_settings(s, again);
  for (size_t i = 0; i < 18; ++i) {
    // The 0xAA bytes must come back as 0, since Settings has no place to carry them.
    bool unread = i == 0 || i == 2 || i == 14 || i == 16 || i == 17;
    EXPECT_EQ(again[i], unread ? 0 : b[i]) << "offset " << i;
  }
}

TEST(SettingsRecord, ShortRecordLeavesTheRestZero) {
  const uint8_t b[18] = {0, 3, 0, 1, 2, 3, 4, 5, 6, 1, 0x80, 0x02, 0xE0, 0x01, 0, 12, 0, 0};
  for (size_t len = 0; len <= 18; ++len) {
    Settings s = decode_settings(b, len);
    // The width takes offsets 10 and 11, so at length 11 only its low byte 0x80 is present.
    EXPECT_EQ(s.screen_width_px, len >= 12 ? 640 : len == 11 ? 0x80 : 0) << "length " << len;
    EXPECT_EQ(s.screen_height_px, len >= 14 ? 480 : len == 13 ? 0xE0 : 0) << "length " << len;
    EXPECT_EQ(s.row_gap_tenths, len >= 16 ? 12 : 0) << "length " << len;
  }
}

}  // namespace
}  // namespace qz
