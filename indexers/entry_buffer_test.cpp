/*
 * Checks entry buffers against the bytes encode_index_entry writes and against fixed offsets. Each
 * test builds its own buffers, so none depends on another having run. Besides the plain round
 * trip, they cover key reuse, the extra last character and raw bytes.
 */
#include "indexers/entry_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

// The engine's buffers must hold exactly the binary form of the project's index entries.
TEST(EntryBuffer, HoldsTheBinaryFormOfAnIndexEntry) {
  struct Case {
    const char* name;
    IndexEntry entry;
  };
  const Case cases[] = {
      {"empty key", {0, 0, 0, ""}},
      {"two characters", {2, 17, 1, "12"}},
      {"high byte in key", {3, 0x01020304, 0, "A\x82z"}},
      {"99 characters", {99, 99999, 0, std::string(99, 'x')}},
      {"100 characters", {100, 1, 1, std::string(100, 'y')}},
  };
  for (const Case& c : cases) {
    EntryBuffer b;
    b.set_level(c.entry.level);
    b.set_record_number(c.entry.record_number);
    b.set_entry_flag(c.entry.entry_flag);
    b.set_key(c.entry.key.data(), c.entry.key.size());
    uint8_t expected[index_layout::kSize];
    encode_index_entry(c.entry, expected);
    // Strings built from pointer ranges keep zero bytes, so all 108 bytes are compared, not just
    // those before the first zero.
    EXPECT_EQ(std::string(b.bytes(), b.bytes() + index_layout::kSize),
              std::string(expected, expected + index_layout::kSize))
        << c.name;
    EXPECT_EQ(b.level(), c.entry.level) << c.name;
    EXPECT_EQ(b.record_number(), c.entry.record_number) << c.name;
    EXPECT_EQ(b.entry_flag(), c.entry.entry_flag) << c.name;
    EXPECT_EQ(std::string(b.key()), c.entry.key) << c.name;
    EXPECT_EQ(b.key_length(), c.entry.key.size()) << c.name;
  }
}

TEST(EntryBuffer, NewKeyRefillsTheWholeField) {
  EntryBuffer b;
  b.set_key("ABCDEFGH", 8);
  // Without the refill, C to H of the longer key would still stand at offsets 9 to 14.
  b.set_key("1", 1);
  EXPECT_EQ(b.bytes()[7], '1');
  EXPECT_EQ(b.bytes()[8], 0);
  for (size_t i = 9; i <= 106; ++i) EXPECT_EQ(b.bytes()[i], '+') << "offset " << i;
  EXPECT_EQ(b.bytes()[107], 0);
}

TEST(EntryBuffer, SecondEntryKeyAddsOneCharacter) {
  EntryBuffer b;
  b.set_key("12", 2, '/');
  EXPECT_STREQ(b.key(), "12/");
  // The key starts at offset 7: its three characters and NUL take 7 to 10, and the fill resumes
  // here.
  EXPECT_EQ(b.bytes()[11], '+');
  b.set_key("", 0, '0');
  EXPECT_STREQ(b.key(), "0");
}

TEST(EntryBuffer, KeyWithoutNulInsideItsFieldEndsAtHundredCharacters) {
  EntryBuffer b;
  // This also overwrites the NUL at offset 107, so until terminate_key runs, measuring the key
  // would read past the buffer.
  for (size_t i = 0; i < index_layout::kSize; ++i) b.bytes()[i] = 'Q';
  b.terminate_key();
  EXPECT_EQ(b.key_length(), 100u);
}

}  // namespace
}  // namespace qz
