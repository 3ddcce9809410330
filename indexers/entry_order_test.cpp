#include "indexers/entry_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "indexers/chunk_table.h"

namespace qz {
namespace {

EntryBuffer entry(int level, const std::string& key, int flag, uint32_t record) {
  EntryBuffer b;
  b.set_level(static_cast<int8_t>(level));
  b.set_key(key.data(), key.size());
  b.set_entry_flag(static_cast<uint8_t>(flag));
  b.set_record_number(record);
  return b;
}

const std::string kHighParent = std::string("1\x82") + "1";

struct OrderCase {
  const char* name;
  EntryBuffer first, second;  // first comes strictly before second
};

TEST(BinaryIndexOrder, DecidesByLevelParentFlagKeyRecord) {
  const OrderCase cases[] = {
      {"lower level first", entry(1, "9", 1, 9), entry(2, "11", 0, 0)},
      {"level is signed", entry(-1, "", 0, 0), entry(0, "", 0, 0)},
      {"parent key before flag", entry(2, "1Z", 1, 0), entry(2, "21", 0, 0)},
      {"flag 0 before flag 1 under one parent", entry(2, "12", 0, 3), entry(2, "1/", 1, 0)},
      {"last character under one parent and flag", entry(2, "11", 1, 2), entry(2, "12", 1, 1)},
      {"record number last", entry(1, "1", 1, 4), entry(1, "1", 1, 5)},
      {"record numbers are unsigned", entry(1, "1", 1, 5), entry(1, "1", 1, 0x80000000u)},
      {"parent bytes compare unsigned", entry(3, "1A1", 1, 0), entry(3, kHighParent, 1, 0)},
      {"empty keys by flag", entry(0, "", 0, 9), entry(0, "", 1, 0)},
      {"empty keys by record", entry(0, "", 1, 0), entry(0, "", 1, 1)},
  };
  for (const OrderCase& c : cases) {
    EXPECT_TRUE(binary_index_before(c.first, c.second)) << c.name;
    EXPECT_FALSE(binary_index_before(c.second, c.first)) << c.name;
  }
  const EntryBuffer same = entry(2, "12", 0, 3);
  EXPECT_FALSE(binary_index_before(same, same));
}

TEST(TextIndexOrder, DecidesByWholeKeyThenRecord) {
  const OrderCase cases[] = {
      {"prefix first", entry(1, "1", 0, 9), entry(2, "11", 0, 0)},
      {"key before level", entry(2, "11", 0, 0), entry(1, "2", 0, 0)},
      {"bytes compare unsigned", entry(1, "z", 0, 0), entry(1, "\x82", 0, 0)},
      {"flag is not compared", entry(1, "1", 1, 0), entry(1, "1", 0, 1)},
      {"equal keys by record", entry(1, "1", 0, 4), entry(1, "1", 0, 5)},
  };
  for (const OrderCase& c : cases) {
    EXPECT_TRUE(text_index_before(c.first, c.second)) << c.name;
    EXPECT_FALSE(text_index_before(c.second, c.first)) << c.name;
  }
}

// The order's steps as written, with the C string functions, which compare bytes as unsigned
// values up to the first NUL.
int literal_binary_order(const EntryBuffer& a, const EntryBuffer& b) {
  if (a.level() != b.level()) return a.level() < b.level() ? -1 : 1;
  const size_t length = std::strlen(a.key());
  if (length > 0) {
    if (int c = std::strncmp(a.key(), b.key(), length - 1)) return c;
  }
  if (a.entry_flag() != b.entry_flag()) return a.entry_flag() < b.entry_flag() ? -1 : 1;
  if (int c = std::strcmp(a.key(), b.key())) return c;
  if (a.record_number() != b.record_number()) return a.record_number() < b.record_number() ? -1 : 1;
  return 0;
}

TEST(BinaryIndexOrder, AgreesWithTheStepsAsWritten) {
  // Levels are taken at random too, so that keys of one level may differ in length.
  std::mt19937 random(7);
  const std::string alphabet = std::string("12/0") + "\x82" + "\xff";
  auto key = [&] {
    std::string k;
    const size_t n = random() % 4;
    for (size_t i = 0; i < n; ++i) k += alphabet[random() % alphabet.size()];
    return k;
  };
  for (int round = 0; round < 20000; ++round) {
    const EntryBuffer a =
        entry(static_cast<int>(random() % 3), key(), static_cast<int>(random() % 2),
              static_cast<uint32_t>(random() % 3));
    const EntryBuffer b =
        entry(static_cast<int>(random() % 3), key(), static_cast<int>(random() % 2),
              static_cast<uint32_t>(random() % 3));
    EXPECT_EQ(binary_index_before(a, b), literal_binary_order(a, b) < 0)
        << a.key() << " " << b.key() << " round " << round;
  }
}

TEST(TextIndexOrder, AgreesWithStrcmpThenRecord) {
  std::mt19937 random(11);
  const std::string alphabet = std::string("AB") + "\x82";
  auto key = [&] {
    std::string k;
    const size_t n = random() % 4;
    for (size_t i = 0; i < n; ++i) k += alphabet[random() % alphabet.size()];
    return k;
  };
  for (int round = 0; round < 20000; ++round) {
    const EntryBuffer a = entry(0, key(), 0, static_cast<uint32_t>(random() % 3));
    const EntryBuffer b = entry(0, key(), 0, static_cast<uint32_t>(random() % 3));
    const int c = std::strcmp(a.key(), b.key());
    const bool expected = c != 0 ? c < 0 : a.record_number() < b.record_number();
    EXPECT_EQ(text_index_before(a, b), expected) << a.key() << " " << b.key();
  }
}

TEST(IndexOrders, LongKeysDifferingAtEveryPosition) {
  // Keys up to the longest, alike but for one byte at every position (across the words the
  // keys are compared in and in the field's last bytes), or one a prefix of the other.
  const std::string base(index_layout::kMaxKeyLength, 'A');
  for (size_t at = 0; at < base.size(); ++at) {
    for (const char other : {'B', '\x82', '0'}) {
      std::string changed = base;
      changed[at] = other;
      const std::string prefix = base.substr(0, at);
      for (const auto& [x, y] :
           {std::pair{base, changed}, std::pair{prefix, base}, std::pair{prefix, changed}}) {
        for (const int level : {1, 2}) {
          const EntryBuffer a = entry(1, x, 1, 0);
          const EntryBuffer b = entry(level, y, 0, 0);
          const int c = std::strcmp(a.key(), b.key());
          EXPECT_EQ(text_index_before(a, b), c < 0) << at << " " << other;
          EXPECT_EQ(text_index_before(b, a), c > 0) << at << " " << other;
          EXPECT_EQ(binary_index_before(a, b), literal_binary_order(a, b) < 0) << at;
          EXPECT_EQ(binary_index_before(b, a), literal_binary_order(b, a) < 0) << at;
        }
      }
    }
  }
}

TEST(ChunkTable, SortsItsPlacedEntriesOnly) {
  ChunkTable table(4);
  EXPECT_EQ(table.free_slots(), 4u);
  for (const char* key : {"3", "1", "2"}) {
    EntryBuffer& e = table.place();
    e = entry(1, key, 0, 0);
  }
  EXPECT_EQ(table.free_slots(), 1u);
  table.sort(text_index_before);
  EXPECT_STREQ(table.entry(0).key(), "1");
  EXPECT_STREQ(table.entry(1).key(), "2");
  EXPECT_STREQ(table.entry(2).key(), "3");
  table.clear();
  EXPECT_EQ(table.entry_count(), 0u);
  EXPECT_EQ(table.free_slots(), 4u);
}

TEST(ChunkTable, TextOrderSortAgreesWithTheOrderAcrossKeyPrefixes) {
  // Keys that end within the first eight bytes, share them, or differ only after them, with
  // bytes above 0x7F: sorted as the text index order sorts them one by one.
  std::mt19937 random(5);
  const std::string alphabet = std::string("AB") + "\x82" + "\xff";
  const size_t count = 500;
  ChunkTable table(count);
  std::vector<EntryBuffer> expected;
  for (size_t i = 0; i < count; ++i) {
    std::string key;
    const size_t n = random() % 12;
    for (size_t k = 0; k < n; ++k) key += alphabet[random() % (k < 7 ? 1 : alphabet.size())];
    table.place() = entry(1, key, 0, static_cast<uint32_t>(random() % 4));
    expected.push_back(entry(1, key, 0, table.entry(i).record_number()));
  }
  table.sort(text_index_before);
  std::stable_sort(expected.begin(), expected.end(), text_index_before);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_STREQ(table.entry(i).key(), expected[i].key()) << i;
    EXPECT_EQ(table.entry(i).record_number(), expected[i].record_number()) << i;
  }
}

TEST(ChunkTable, TextOrderSortAgreesWithTheOrderWhereverTheKeysDiffer) {
  // Keys whose first eight bytes vary at one position, at several or at none, with bytes
  // above 0x7F and keys ending among them; one table reused for every set, each set sorted
  // twice with a smaller fill between, so nothing of an earlier sort is left in the order.
  struct Case {
    const char* name;
    size_t count;
    size_t min_length, max_length;  // key lengths drawn from min to max
    std::string varying;            // per position of the first eight: 'v' varies, '.' not
  };
  const Case cases[] = {
      {"every position varies", 700, 0, 12, "vvvvvvvv"},
      {"only the first byte", 300, 1, 1, "v......."},
      {"only the eighth byte, longer keys", 300, 8, 14, ".......v"},
      {"the first and the sixth", 500, 6, 9, "v....v.."},
      {"no byte varies, records decide", 200, 5, 5, "........"},
      {"one entry", 1, 3, 3, "vvvvvvvv"},
      {"no entry", 0, 0, 0, "vvvvvvvv"},
  };
  const std::string alphabet = std::string("0AZa") + "\x01\x7f\x80\xfe\xff";
  ChunkTable table(700);
  for (const Case& c : cases) {
    std::mt19937 random(23);
    std::vector<EntryBuffer> expected;
    const auto fill = [&](size_t count) {
      table.clear();
      expected.clear();
      for (size_t i = 0; i < count; ++i) {
        std::string key;
        const size_t n = c.min_length + random() % (c.max_length - c.min_length + 1);
        for (size_t k = 0; k < n; ++k) {
          key += k >= 8 || c.varying[k] == 'v' ? alphabet[random() % alphabet.size()] : 'A';
        }
        const EntryBuffer e = entry(1, key, 0, static_cast<uint32_t>(random() % 1000));
        table.place() = e;
        expected.push_back(e);
      }
      table.sort(text_index_before);
      std::stable_sort(expected.begin(), expected.end(), text_index_before);
    };
    for (const size_t count : {c.count, c.count / 3, c.count}) {
      fill(count);
      ASSERT_EQ(table.entry_count(), expected.size());
      for (size_t i = 0; i < count; ++i) {
        EXPECT_STREQ(table.entry(i).key(), expected[i].key()) << c.name << " at " << i;
        EXPECT_EQ(table.entry(i).record_number(), expected[i].record_number())
            << c.name << " at " << i;
      }
    }
  }
}

TEST(BinaryIndexOrder, OneEntryAgainstManyAgreesWithTheOrder) {
  // Entries whose levels are their key lengths and some whose levels are not, keys sharing
  // their first characters or not, differing at the last one, or ending early, both flags.
  std::mt19937 random(17);
  const std::string alphabet = std::string("AB") + "\x82" + "\xff";
  std::vector<EntryBuffer> entries;
  for (size_t i = 0; i < 300; ++i) {
    std::string key;
    const size_t n = random() % 11;
    for (size_t k = 0; k < n; ++k) key += alphabet[random() % (k < 4 ? 2 : alphabet.size())];
    const int level = i % 7 == 0 ? static_cast<int>(random() % 12) - 1 : static_cast<int>(n);
    entries.push_back(
        entry(level, key, static_cast<int>(random() % 2), static_cast<uint32_t>(random() % 3)));
  }
  for (const EntryBuffer& a : entries) {
    const BinaryOrderFrom from(a);
    for (const EntryBuffer& b : entries) {
      ASSERT_EQ(from.before(b), binary_index_before(a, b))
          << a.key() << " (" << int{a.level()} << ") / " << b.key() << " (" << int{b.level()}
          << ")";
    }
  }
}

TEST(ChunkTable, BinaryOrderSortAgreesWithTheOrderAcrossLevelsAndStems) {
  // Levels that are the keys' lengths (as the builders make them), or, in one table, an entry
  // whose level is not: keys that differ before their last character, at it, or only after
  // the first seven, with bytes above 0x7F, both flags and repeated records.
  struct Case {
    const char* name;
    bool one_level_not_its_length;
  };
  for (const Case c : {Case{"levels are the key lengths", false}, Case{"one is not", true}}) {
    std::mt19937 random(11);
    const std::string alphabet = std::string("AB") + "\x82" + "\xff";
    const size_t count = 600;
    ChunkTable table(count);
    std::vector<EntryBuffer> expected;
    for (size_t i = 0; i < count; ++i) {
      std::string key;
      const size_t n = random() % 12;
      for (size_t k = 0; k < n; ++k) key += alphabet[random() % (k < 5 ? 2 : alphabet.size())];
      int level = static_cast<int>(n);
      if (c.one_level_not_its_length && i == count / 2) level = 3 - static_cast<int>(n);
      const EntryBuffer e =
          entry(level, key, static_cast<int>(random() % 2), static_cast<uint32_t>(random() % 3));
      table.place() = e;
      expected.push_back(e);
    }
    table.sort(binary_index_before);
    std::stable_sort(expected.begin(), expected.end(), binary_index_before);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::memcmp(table.entry(i).bytes(), expected[i].bytes(), index_layout::kSize), 0)
          << c.name << " at " << i << ": " << table.entry(i).key() << " / " << expected[i].key();
    }
  }
}

}  // namespace
}  // namespace qz
