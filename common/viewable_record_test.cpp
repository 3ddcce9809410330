/*
 * Pins the record layout with bytes set by hand at literal offsets, so a changed layout constant
 * shows up as a failure. The other tests fix which pathname endings count as a picture, and where
 * the two picture checks differ.
 */
#include "common/viewable_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz {
namespace {

TEST(ViewableRecord, DecodesFieldsAtTheirOffsets) {
  uint8_t b[228] = {};
  b[0] = 12;
  std::memcpy(b + 4, "PICS\\CAT.PCX", 12);
  std::memcpy(b + 65, "Cat", 3);
  std::memcpy(b + 106, "caticon", 7);
  std::memcpy(b + 167, "The cat", 7);
  b[208] = 'c';
  b[210] = 1;
  // Four 0xFF bytes are -1 as a signed 32-bit number. Below, 0x01 in the second byte of the third
  // number gives 256, which proves the little-endian order.
  b[214] = 0xFF;
  b[215] = 0xFF;
  b[216] = 0xFF;
  b[217] = 0xFF;
  b[218] = 0x00;
  b[219] = 0x01;
  b[226] = 0x41;
  ViewableRecord r = decode_viewable_record(b);
  EXPECT_EQ(r.item_number, 12);
  EXPECT_EQ(r.pathname, "PICS\\CAT.PCX");
  EXPECT_EQ(r.label, "Cat");
  EXPECT_EQ(r.icon_file, "caticon");
  EXPECT_EQ(r.item_name, "The cat");
  EXPECT_EQ(r.hot_key, 'c');
  EXPECT_EQ(r.extra_number_1, 1);
  EXPECT_EQ(r.extra_number_2, -1);
  EXPECT_EQ(r.extra_number_3, 256);
  EXPECT_EQ(r.flags, 0x41);
  // Left uninitialized, so the comparison also relies on the encoder setting all 228 bytes, gaps
  // and padding included.
  uint8_t again[228];
  encode_viewable_record(r, again);
  EXPECT_EQ(std::memcmp(b, again, 228), 0);
}

TEST(ViewableRecord, PictureOrDocumentByExactEnding) {
  struct Case {
    const char* pathname;
    bool picture;
  };
  // Mixed case such as ".Pcx" is no picture.
  const Case cases[] = {{"A.PCX", true}, {"a.pcx", true},      {"a.Pcx", false}, {".pcx", true},
                        {"pcx", false},  {"notes.txt", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(is_picture_pathname(c.pathname), c.picture) << c.pathname;
}

TEST(ViewableRecord, PictureItemHasANameBeforeItsEnding) {
  struct Case {
    const char* pathname;
    bool picture;
  };
  const Case cases[] = {{"A.PCX", true}, {"a.pcx", true}, {".pcx", false}, {"a.Pcx", false}};
  for (const Case& c : cases) {
    ViewableRecord v;
    v.pathname = c.pathname;
    EXPECT_EQ(is_picture_item(v), c.picture) << c.pathname;
  }
}

}  // namespace
}  // namespace qz
