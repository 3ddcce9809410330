/*
 * Holds the direct line-code paths to the general entry code as the reference, encoding inside and
 * past the text form's ranges and decoding both well-formed and malformed codes.
 */
#include "indexers/line_code.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

TEST(LineCode, EncodesAsTheEntryCodeOverTheWholeTextForm) {
  for (int level = 0; level < 100; ++level) {
    // Levels divisible by 7 try every record number, the others one in 37, so all levels are still
    // met with far fewer comparisons.
    for (uint32_t record = 0; record < 100000; record += level % 7 == 0 ? 1 : 37) {
      char got[4];
      put_line_code(level, record, got);
      const auto expected = encode_entry_code(level, 0, record);
      ASSERT_EQ(std::string(got, 4), std::string(expected.begin(), expected.end()))
          << level << " " << record;
    }
  }
}

TEST(LineCode, ValuesBeyondTheTextFormAsTheEntryCode) {
  struct Case {
    int level;
    uint32_t record;
  };
  for (const Case c : {Case{100, 0}, Case{3, 100000}, Case{-1, 5}, Case{127, 0xffffffffu}}) {
    char got[4];
    put_line_code(c.level, c.record, got);
    const auto expected = encode_entry_code(c.level, 0, c.record);
    EXPECT_EQ(std::string(got, 4), std::string(expected.begin(), expected.end()))
        << c.level << " " << c.record;
  }
}

TEST(LineCode, DecodesAsTheEntryCode) {
  // Every code of four digits, sampled, and codes with characters outside the digits.
  std::vector<std::string> codes;
  // 4099 is 4096 + 3, so a step moves both the second and the last digit: v = 4099 gives "0103".
  for (uint32_t v = 0; v < (1u << 24); v += 4099) {
    std::string c(4, '0');
    for (int i = 3; i >= 0; --i) {
      c[static_cast<size_t>(i)] = static_cast<char>(0x30 + ((v >> (6 * (3 - i))) & 63));
    }
    codes.push_back(c);
  }
  // 'o' is digit 63, the highest, while '/' and 'p' lie just outside the digits. "0HJP1" has the
  // value 100000, so level 1 and record 0.
  for (const char* odd : {"ooooX", "/000", "p000", "0HJ", "", "\xff\xff\xff\xff", "0HJP1"}) {
    codes.push_back(odd);
  }
  for (const std::string& c : codes) {
    const EntryCode got = get_line_code(c.data(), c.size());
    const EntryCode expected = decode_entry_code(c);
    EXPECT_EQ(got.level, expected.level) << c;
    EXPECT_EQ(got.entry_flag, expected.entry_flag) << c;
    EXPECT_EQ(got.record_number, expected.record_number) << c;
  }
}

}  // namespace
}  // namespace qz
