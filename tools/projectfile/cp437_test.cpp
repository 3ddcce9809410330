/*
 * Checks the code page 437 conversions in both directions: a round trip over the bytes, fixed
 * pairs of byte and character, the pictures of the low bytes, and input that must be refused.
 * Apart from the round trip, the tests loop over tables of cases and name the failing one in the
 * message.
 */
#include "tools/projectfile/cp437.h"

#include <gtest/gtest.h>

namespace qz::projectfile {
namespace {

TEST(Cp437, EveryByteButNulSurvivesTheWayThroughUnicode) {
  std::string all;
  // NUL is left out; the other 255 values go through in one string.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  char32_t unmapped = 0;
  ASSERT_TRUE(utf8_to_cp437(cp437_to_utf8(all), back, unmapped));
  EXPECT_EQ(back, all);
}

TEST(Cp437, BytesMapToTheCodePageCharacters) {
  struct Case {
    uint8_t byte;
    char32_t character;
    const char* utf8;
  };
  // Includes the edges of the two ranges: 0x7F is the last byte that maps to itself, 0x80 and 0xFF
  // are the ends of the table. 0xFF is a no-break space, written as escapes because it would look
  // like a plain space.
  const Case cases[] = {
      {'A', U'A', "A"},  {0x7F, 0x7F, "\x7F"},     {0x80, U'Ç', "Ç"}, {0x9E, U'₧', "₧"},
      {0xB0, U'░', "░"}, {0xC9, U'╔', "╔"},        {0xE1, U'ß', "ß"}, {0xE6, U'µ', "µ"},
      {0xFE, U'■', "■"}, {0xFF, 0xA0, "\xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_char(c.byte), c.character) << "byte " << int(c.byte);
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << int(c.byte);
  }
}

// The pictures a DOS screen shows for the low bytes are read as those bytes; the bytes are
// still written back as the ASCII control characters.
TEST(Cp437, ThePicturesOfTheLowBytesStandForThem) {
  struct Case {
    const char* utf8;
    uint8_t byte;
  };
  const Case cases[] = {{"☺", 0x01}, {"◙", 0x0A}, {"♪", 0x0D}, {"→", 0x1A},
                        {"▼", 0x1F}, {"⌂", 0x7F}, {"§", 0x15}, {"¶", 0x14}};
  for (const auto& c : cases) {
    std::string bytes;
    char32_t unmapped = 0;
    ASSERT_TRUE(utf8_to_cp437(c.utf8, bytes, unmapped)) << c.utf8;
    EXPECT_EQ(bytes, std::string(1, static_cast<char>(c.byte))) << c.utf8;
    EXPECT_EQ(cp437_to_utf8(bytes), std::string(1, static_cast<char>(c.byte))) << c.utf8;
  }
}

TEST(Cp437, TextOutsideTheCodePageIsRefusedNamingTheCharacter) {
  struct Case {
    const char* name;
    std::string utf8;
    char32_t unmapped;
  };
  // An `unmapped` of 0 marks text that must convert; 0 can't be a refused character, since NUL
  // converts like other ASCII. The surrogate bytes ED A0 80 would decode to U+D800.
  const Case cases[] = {
      {"euro sign", "price 5\xE2\x82\xAC", 0x20AC},
      {"emoji", "\xF0\x9F\x98\x80", 0x1F600},
      {"e with acute accent from Latin-1 that the code page has", "caf\xC3\xA9", 0},
      {"capital E with acute (0x90) but not capital A with acute", "\xC3\x81", 0xC1},
      {"cut sequence", "ab\xE2\x82", 0xFFFD},
      {"overlong slash", "\xC0\xAF", 0xFFFD},
      {"surrogate", "\xED\xA0\x80", 0xFFFD},
  };
  for (const auto& c : cases) {
    std::string bytes;
    char32_t unmapped = 0;
    const bool ok = utf8_to_cp437(c.utf8, bytes, unmapped);
    EXPECT_EQ(ok, c.unmapped == 0) << c.name;
    if (!ok) {
      EXPECT_EQ(unmapped, c.unmapped) << c.name;
    }
  }
}

}  // namespace
}  // namespace qz::projectfile
