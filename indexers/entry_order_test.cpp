#include "indexers/entry_order.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qz
