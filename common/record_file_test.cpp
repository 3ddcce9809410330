/*
 * Checks counting and reading by number against in-memory files of exact lengths, including
 * lengths that end inside a record.
 */
#include "common/record_file.h"

#include <gtest/gtest.h>

#include "common/testing/memory_file_system.h"

namespace qz {
namespace {

using testing::MemoryFileSystem;

TEST(RecordFile, CountIgnoresTrailingPartialRecord) {
  struct Case {
    size_t bytes;
    uint32_t records;
  };
  // Lengths on both sides of the multiples of 340: 1019 is one byte short of three records, so it
  // counts as 2.
  const Case cases[] = {{0, 0}, {339, 0}, {340, 1}, {341, 1}, {680, 2}, {1019, 2}};
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    fs.files["p.qzh"] = std::string(c.bytes, 'x');
    auto f = fs.open_read("p.qzh");
    EXPECT_EQ(hierarchy_record_count(*f), c.records) << c.bytes << " bytes";
  }
}

TEST(RecordFile, ReadsRecordsByNumber) {
  MemoryFileSystem fs;
  // Each record is filled with a character of its own, so a single byte read back tells which
  // record was delivered.
  std::string h(340, 'a');
  h += std::string(340, 'b');
  fs.files["p.qzh"] = h;
  std::string v(228, '1');
  v += std::string(228, '2');
  fs.files["p.qzv"] = v;
  auto hf = fs.open_read("p.qzh");
  auto vf = fs.open_read("p.qzv");
  uint8_t rec[340];
  ASSERT_EQ(read_hierarchy_record(*hf, 1, rec), 340u);
  EXPECT_EQ(rec[0], 'b');
  ASSERT_EQ(read_hierarchy_record(*hf, 0, rec), 340u);
  EXPECT_EQ(rec[339], 'a');
  EXPECT_EQ(read_hierarchy_record(*hf, 2, rec), 0u);
  EXPECT_EQ(read_hierarchy_record(*hf, 0xFFFFFFFFu, rec), 0u);
  uint8_t item[228];
  ASSERT_EQ(read_viewable_record(*vf, 2, item), 228u);
  EXPECT_EQ(item[0], '2');
  ASSERT_EQ(read_viewable_record(*vf, 1, item), 228u);
  EXPECT_EQ(item[0], '1');
  EXPECT_EQ(read_viewable_record(*vf, 3, item), 0u);
  // Items count from 1, so 0 and -5 give the negative positions -228 and -1368.
  EXPECT_EQ(read_viewable_record(*vf, 0, item), 0u);
  EXPECT_EQ(read_viewable_record(*vf, -5, item), 0u);
  // 2^31 - 1 items would lie far past 4 GiB; the position must not wrap onto item 1.
  EXPECT_EQ(read_viewable_record(*vf, 0x7FFFFFFF, item), 0u);
}

TEST(RecordFile, TruncatedFilesDeliverShortReads) {
  // Record 1 begins at 340, so len bytes are left for it; at len 0 the position equals the file
  // size.
  for (size_t len = 0; len < 340; ++len) {
    MemoryFileSystem fs;
    fs.files["p.qzh"] = std::string(340 + len, 'r');
    auto f = fs.open_read("p.qzh");
    uint8_t rec[340];
    EXPECT_EQ(read_hierarchy_record(*f, 1, rec), len) << "length " << len;
  }
  // Item 1 begins at 0, so the whole file length is what comes back.
  for (size_t len = 0; len < 228; ++len) {
    MemoryFileSystem fs;
    fs.files["p.qzv"] = std::string(len, 'v');
    auto f = fs.open_read("p.qzv");
    uint8_t rec[228];
    EXPECT_EQ(read_viewable_record(*f, 1, rec), len) << "length " << len;
  }
}

}  // namespace
}  // namespace qz
