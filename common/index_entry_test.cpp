/*
 * Checks the four-character entry code against known strings and the binary index entry byte by
 * byte. The code tests run both directions from one table, including a value that cannot be told
 * apart from another. The binary tests cover a short key, a key of the greatest length and a field
 * without a terminator.
 */
#include "common/index_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

// The array carries no terminating NUL, so the string is built from its two ends.
std::string code_string(int level, int flag, uint32_t record) {
  auto c = encode_entry_code(level, flag, record);
  return std::string(c.begin(), c.end());
}

TEST(EntryCode, EncodesAndDecodes) {
  struct Case {
    const char* name;
    int level, flag;
    uint32_t record;
    const char* code;
    bool round_trips;
  };
  // Level 100 adds 100 * 100000, the same 10000000 as flag 1, so the two share a code. The last
  // row is close to the top: its sum is 16699999, below 64^4 = 16777216, while level 67 with the
  // same flag and record would give 16799999 and lose its highest digit.
  const Case cases[] = {
      {"level 3 record 5", 3, 0, 5, "19?U", true},
      {"level 2 flag 1 record 17", 2, 1, 17, "Vj?A", true},
      {"empty key first record", 0, 0, 0, "0000", true},
      {"first level record 0", 1, 0, 0, "0HJP", true},
      {"level 100 reads back as flag 1", 100, 0, 0, "V9J0", false},
      {"largest record of the text form", 99, 0, 99999, "V9Io", true},
      {"flag 1 level 66", 66, 1, 99999, "o]9O", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_string(c.level, c.flag, c.record), c.code) << c.name;
    EntryCode back = decode_entry_code(c.code);
    if (c.round_trips) {
      EXPECT_EQ(back.level, c.level) << c.name;
      EXPECT_EQ(back.entry_flag, c.flag) << c.name;
      EXPECT_EQ(back.record_number, c.record) << c.name;
    } else {
      EXPECT_FALSE(back.level == c.level && back.entry_flag == c.flag) << c.name;
    }
  }
  EntryCode level100 = decode_entry_code("V9J0");
  EXPECT_EQ(level100.entry_flag, 1);
  EXPECT_EQ(level100.level, 0);
}

TEST(IndexEntry, BinaryLayoutFillsWithPlus) {
  // The four bytes of the record number differ, so a wrong byte order would show at offsets 2 and
  // 5.
  IndexEntry e{2, 0x01020304, 1, "12"};
  uint8_t b[index_layout::kSize];
  encode_index_entry(e, b);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0x04);
  EXPECT_EQ(b[5], 0x01);
  EXPECT_EQ(b[6], 1);
  EXPECT_EQ(b[7], '1');
  EXPECT_EQ(b[8], '2');
  EXPECT_EQ(b[9], 0);
  for (int i = 10; i <= 106; ++i) EXPECT_EQ(b[i], '+') << "offset " << i;
  EXPECT_EQ(b[107], 0);

  IndexEntry back = decode_index_entry(b);
  EXPECT_EQ(back.level, 2);
  EXPECT_EQ(back.record_number, 0x01020304u);
  EXPECT_EQ(back.entry_flag, 1);
  EXPECT_EQ(back.key, "12");
}

// The key takes offsets 7 to 106 and leaves no room for fill; its own NUL and the field's closing
// NUL are the same byte.
TEST(IndexEntry, KeyOfHundredCharactersEndsAtLastByte) {
  IndexEntry e{100, 0, 0, std::string(100, 'A')};
  uint8_t b[index_layout::kSize];
  encode_index_entry(e, b);
  for (int i = 7; i <= 106; ++i) EXPECT_EQ(b[i], 'A') << "offset " << i;
  EXPECT_EQ(b[107], 0);
  EXPECT_EQ(decode_index_entry(b).key, e.key);
}

// The encoder always ends the field with a NUL, so these bytes are made by hand. The decoder has
// to stop after 101 characters, at the end of the record.
TEST(IndexEntry, KeyWithoutNulEndsAtFieldWidth) {
  uint8_t b[index_layout::kSize];
  for (auto& x : b) x = 'Z';
  EXPECT_EQ(decode_index_entry(b).key, std::string(101, 'Z'));
}

}  // namespace
}  // namespace qz
