#include "generator/entry_code_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/index_entry.h"

namespace qz {
namespace {

TEST(EntryCodeRefresh, RewritesTheCodeAndCopiesLevelAndRecord) {
  struct Case {
    std::string name;
    int8_t level;
    uint8_t flag;
    uint32_t record;
    std::string text_before;
    std::string text_after;
  };
  const std::vector<Case> cases = {
      {"level 3, flag 0, record 5", 3, 0, 5, "????ABC", "19?UABC"},
      {"level 2, flag 1, record 17", 2, 1, 17, "0000AB", "Vj?AAB"},
      {"level 0, record 0: four zeros", 0, 0, 0, "xxxx", "0000"},
      {"an unchanged entry leaves the text unchanged", 3, 0, 5, "19?UABC", "19?UABC"},
      // Only v modulo 64^4 is represented: record 2^24 + 1 codes as record 1.
      {"a record number past the code's range", 0, 0, 16777217, "....K", "0001K"},
      // A negative value gives digits below '0', the remainder taking the sign of v.
      {"a negative level", -1, 0, 0, "....",
       std::string{'0', static_cast<char>('0' - 24), static_cast<char>('0' - 26),
                   static_cast<char>('0' - 32)}},
      // A code digit of NUL (digit -48 of a damaged entry) ends the text as read; writing the
      // same code again leaves it there, so the last character stays the one before the NUL.
      {"a NUL digit third, then '0'", -125, 0, 32, "\x01\x05", "\x01\x05"},
      {"'0' third, then a NUL digit", -125, 0, 3056,
       "\x01\x05"
       "0",
       "\x01\x05"
       "0"},
      // The one character kept at the end of the index has the rest of the code and the key
      // behind it: writing the code over it brings them back.
      {"the text cut to one character", 3, 0, 5, "1", "19?UK"},
  };
  for (const Case& c : cases) {
    GenerationState s;
    IndexEntry e{c.level, c.record, c.flag, "K"};
    encode_index_entry(e, s.entry.current_entry);
    s.entry.entry_text = c.text_before;
    entry_code_refresh(s);
    EXPECT_EQ(s.entry.entry_text, c.text_after) << c.name;
    EXPECT_EQ(s.item.item_level, c.level) << c.name;
    EXPECT_EQ(s.item.item_record_number, c.record) << c.name;
  }
}

}  // namespace
}  // namespace qz
