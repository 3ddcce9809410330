/*
 * Checks the writer and reader of binary runs over files held in memory. Expected bytes come from
 * encode_index_entry, not from EntryBuffer, so two ways of building an entry are held against each
 * other. The reading tests cover whole entries, a run cut at every length and a key field without
 * a NUL.
 */
#include "indexers/binary_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/memory_file_system.h"

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::MemoryFileSystem;

EntryBuffer entry(int level, const std::string& key, int flag, uint32_t record) {
  EntryBuffer b;
  b.set_level(static_cast<int8_t>(level));
  b.set_key(key.data(), key.size());
  b.set_entry_flag(static_cast<uint8_t>(flag));
  b.set_record_number(record);
  return b;
}

std::string encoded(const IndexEntry& e) {
  uint8_t b[index_layout::kSize];
  encode_index_entry(e, b);
  return std::string(b, b + sizeof b);
}

TEST(BinaryRun, WritesWholeEntriesOverTheFill) {
  MemoryFileSystem fs;
  auto file = fs.create("run");
  BinaryRunWriter writer(*file);
  // A buffer that held a longer key before: the new key is written over a fresh fill.
  EntryBuffer reused = entry(5, "ABCDE", 1, 9);
  // Level 2 and key 12 replace level 5 and ABCDE; letters left over from CDE would show up in the
  // byte comparison below.
  reused.set_level(2);
  reused.set_key("12", 2);
  reused.set_entry_flag(0);
  reused.set_record_number(7);
  ASSERT_TRUE(writer.emit(reused));
  // Four different bytes in the record number make a swapped byte order visible.
  ASSERT_TRUE(writer.emit(entry(1, "9", 1, 0x01020304)));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(fs.files["run"], encoded({2, 7, 0, "12"}) + encoded({1, 0x01020304, 1, "9"}));
}

TEST(BinaryRun, EntriesReadBackAreWrittenAgainAsTheyWere) {
  // The keys include one of the full 100 characters and an empty one at level 0.
  const std::string run = encoded({1, 3, 1, "1"}) + encoded({2, 4, 0, "1/"}) +
                          encoded({100, 5, 1, std::string(100, 'k')}) + encoded({0, 6, 1, ""});
  MemoryFileSystem fs;
  fs.files["run"] = run;
  auto in = fs.open_read("run");
  BinaryRunReader reader(*in);
  auto out = fs.create("copy");
  BinaryRunWriter writer(*out);
  EntryBuffer e;
  while (reader.read_next(e)) ASSERT_TRUE(writer.emit(e));
  ASSERT_TRUE(out->close());
  EXPECT_EQ(fs.files["copy"], run);
}

TEST(BinaryRun, ReportsAFailedWrite) {
  MemoryFileSystem memory;
  // The file system fails its second write, so the first emit passes and the second one reports
  // false.
  FailingWriteFileSystem fs(memory, 2);
  auto file = fs.create("run");
  BinaryRunWriter writer(*file);
  EXPECT_TRUE(writer.emit(entry(1, "1", 1, 0)));
  EXPECT_FALSE(writer.emit(entry(1, "2", 1, 1)));
}

std::vector<std::string> read_keys(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["run"] = bytes;
  auto file = fs.open_read("run");
  BinaryRunReader reader(*file);
  // Strings hold copies of the keys, because e is overwritten by the next read.
  std::vector<std::string> keys;
  EntryBuffer e;
  while (reader.read_next(e)) keys.push_back(e.key());
  return keys;
}

TEST(BinaryRun, ReadsEntriesBackAsWritten) {
  const std::string run = encoded({1, 3, 1, "1"}) + encoded({2, 4, 0, "1/"});
  MemoryFileSystem fs;
  fs.files["run"] = run;
  auto file = fs.open_read("run");
  BinaryRunReader reader(*file);
  EntryBuffer e;
  ASSERT_TRUE(reader.read_next(e));
  EXPECT_EQ(e.level(), 1);
  EXPECT_EQ(e.record_number(), 3u);
  EXPECT_EQ(e.entry_flag(), 1);
  EXPECT_STREQ(e.key(), "1");
  ASSERT_TRUE(reader.read_next(e));
  EXPECT_EQ(e.level(), 2);
  EXPECT_EQ(e.record_number(), 4u);
  EXPECT_EQ(e.entry_flag(), 0);
  EXPECT_STREQ(e.key(), "1/");
  EXPECT_FALSE(reader.read_next(e));
}

TEST(BinaryRun, ReadsOnlyWholeEntriesOfACutRun) {
  const std::string run =
      encoded({1, 0, 1, "1"}) + encoded({1, 1, 1, "2"}) + encoded({1, 2, 1, "3"});
  const std::vector<std::string> all = {"1", "2", "3"};
  // The lengths run from an empty file to the full 324 bytes, three entries of 108.
  for (size_t length = 0; length <= run.size(); ++length) {
    const std::vector<std::string> keys = read_keys(run.substr(0, length));
    // Integer division drops the cut entry: 215 bytes give 1 whole entry, 216 give 2.
    const size_t whole = length / index_layout::kSize;
    EXPECT_EQ(keys, std::vector<std::string>(all.begin(), all.begin() + whole))
        << "cut at " << length;
  }
}

TEST(BinaryRun, KeyWithoutNulEndsAtHundredCharacters) {
  std::string bytes = encoded({1, 0, 1, "1"});
  // This overwrites every NUL of the field, its last byte included. The reader puts a 0 into that
  // last byte, the 101st of the field, so 100 characters remain.
  for (size_t i = index_layout::kKey; i < index_layout::kSize; ++i) bytes[i] = 'K';
  const std::vector<std::string> keys = read_keys(bytes);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::string(100, 'K'));
}

}  // namespace
}  // namespace qz
