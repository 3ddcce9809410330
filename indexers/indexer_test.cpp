/*
 * Runs the binary index builder whole on an in-memory file system and compares exit status,
 * printed text, index bytes and leftover temporary files with what is expected. Project supplies
 * the two input files, run turns a return or a ProgramExit into an Outcome, and the index is
 * checked against entries written out by hand or against reference_binary_index. The pass tests
 * depend on the 2002 slots the chunk table has from 1000 records on, so a change of that size
 * moves their record counts.
 */
#include "indexers/indexer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "indexers/testing/runs_made.h"
#include "indexers/testing/shrunk_file_system.h"
#include "indexers/testing/test_hierarchy.h"

// GCC 12 at -O3 takes the strings of a case table's records for uninitialized where the table
// is destroyed (a false positive of its inliner: every element is built before use).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::hierarchy_bytes;
using testing::MemoryFileSystem;
using testing::reference_binary_index;
using testing::ShrunkFileSystem;
using testing::TestRecord;
using testing::WriteLogFileSystem;

struct Outcome {
  int status;
  std::string out;
};

// Process id 42 is fixed because temporary names are built from it, as qz000042 is. Exceptions
// other than ProgramExit escape and fail the test.
Outcome run(FileSystem& fs, const std::vector<std::string>& args = {"indexer", "P"}) {
  std::ostringstream out;
  int status;
  try {
    status = run_indexer(args, fs, out, 42);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  return {status, out.str()};
}

// The viewable item file is empty, which is enough because it only has to exist. The base name P
// matches the default arguments of run.
struct Project {
  MemoryFileSystem fs;
  explicit Project(const std::vector<TestRecord>& records) {
    fs.files["P.qzh"] = hierarchy_bytes(records);
    fs.files["P.qzv"] = "";
  }
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fs.files) {
      if (name.rfind("qz", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

// Encodes the list in the order given, so a comparison with the index file checks the sorting as
// well as the fields: code length, record number, flag and code.
std::string entries(const std::vector<IndexEntry>& list) {
  std::string out;
  for (const IndexEntry& e : list) {
    uint8_t b[index_layout::kSize];
    encode_index_entry(e, b);
    out.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  return out;
}

// Shorter codes come first, then flag 0 before flag 1, then codes in byte order: 12 with flag 0
// precedes 1/ and 11, and / (0x2F) precedes 1 (0x31). Record 0 has viewable number 0, so its
// second entry ends in /; record 2 has number 3, so its second entry ends in 0.
TEST(Indexer, SixEntryExample) {
  Project p({{"1", 0}, {"2", -1}, {"11", 3}, {"12", -1, 5}});
  const Outcome r = run(p.fs);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(p.fs.files["P.qze"], entries({{1, 0, 1, "1"},
                                          {1, 1, 1, "2"},
                                          {2, 3, 0, "12"},
                                          {2, 0, 1, "1/"},
                                          {2, 2, 1, "11"},
                                          {3, 2, 0, "110"}}));
  EXPECT_TRUE(p.temporary_files().empty());
}

// The first entry's flag is 0 as soon as one rectangle edge is above 0: edges -5, 0, 3, 0 give 0,
// four negative edges give 1. A viewable number below 0 adds no second entry. An entry's code may
// have 100 characters, counting the appended one, so 99 plus 1 still passes.
TEST(Indexer, EntriesOfOneRecord) {
  struct Case {
    const char* name;
    TestRecord record;
    std::vector<IndexEntry> expected;
  };
  const Case cases[] = {
      {"no rectangle, no second entry", {"1", -1}, {{1, 0, 1, "1"}}},
      {"viewable number below -1", {"1", -7}, {{1, 0, 1, "1"}}},
      {"viewable number 0", {"1", 0}, {{1, 0, 1, "1"}, {2, 0, 1, "1/"}}},
      {"viewable item", {"1", 4}, {{1, 0, 1, "1"}, {2, 0, 0, "10"}}},
      {"rect x1 above 0", {"1", -1, 5, 0, 0, 0}, {{1, 0, 0, "1"}}},
      {"rect y1 above 0", {"1", -1, 0, 1, 0, 0}, {{1, 0, 0, "1"}}},
      {"rect x2 above 0", {"1", -1, 0, 0, 1, 0}, {{1, 0, 0, "1"}}},
      {"rect y2 above 0", {"1", -1, 0, 0, 0, 9}, {{1, 0, 0, "1"}}},
      {"negative rectangle", {"1", -1, -5, -1, -1, -1}, {{1, 0, 1, "1"}}},
      {"negative and positive edge", {"1", -1, -5, 0, 3, 0}, {{1, 0, 0, "1"}}},
      {"empty code", {"", 0}, {{0, 0, 1, ""}, {1, 0, 1, "/"}}},
      {"empty code with viewable item", {"", 2}, {{0, 0, 1, ""}, {1, 0, 0, "0"}}},
      {"99 characters and a second entry",
       {std::string(99, 'A'), 1},
       {{99, 0, 1, std::string(99, 'A')}, {100, 0, 0, std::string(99, 'A') + "0"}}},
      {"100 characters alone", {std::string(100, 'B'), -1}, {{100, 0, 1, std::string(100, 'B')}}},
  };
  for (const Case& c : cases) {
    Project p({c.record});
    const Outcome r = run(p.fs);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(p.fs.files["P.qze"], entries(c.expected)) << c.name;
  }
}

// A code starting with 0 marks a deleted record. It gives no entry but still uses up its number,
// so code 1 keeps record number 2.
TEST(Indexer, DeletedRecordsKeepTheirNumbers) {
  Project p({{"2", -1}, {"0X", 0}, {"1", -1}, {"0", 1}});
  EXPECT_EQ(run(p.fs).status, 0);
  EXPECT_EQ(p.fs.files["P.qze"], entries({{1, 2, 1, "1"}, {1, 0, 1, "2"}}));
}

// Unlike a file without records, a file of deleted records does replace the old index, by an empty
// one.
TEST(Indexer, AllRecordsDeletedGiveAnEmptyIndex) {
  Project p({{"01", 0}, {"02", 1}});
  p.fs.files["P.qze"] = "old";
  EXPECT_EQ(run(p.fs).status, 0);
  EXPECT_EQ(p.fs.files["P.qze"], "");
}

// Bytes after the last whole record are ignored: a cut inside the second record must give the
// index of the first record alone.
TEST(Indexer, HierarchyCutAtEveryLength) {
  const std::vector<TestRecord> records = {{"2", 0}, {"01", 0}, {"1", 3}};
  const std::string whole = hierarchy_bytes(records);
  for (size_t length = 0; length <= whole.size(); ++length) {
    MemoryFileSystem fs;
    fs.files["P.qzh"] = whole.substr(0, length);
    fs.files["P.qzv"] = "";
    const Outcome r = run(fs);
    EXPECT_EQ(r.status, 0) << "cut at " << length;
    const size_t whole_records = length / hierarchy_layout::kSize;
    if (whole_records == 0) {
      EXPECT_EQ(fs.files.count("P.qze"), 0u) << "cut at " << length;
    } else {
      const std::vector<TestRecord> kept(records.begin(), records.begin() + whole_records);
      EXPECT_EQ(fs.files["P.qze"], reference_binary_index(kept)) << "cut at " << length;
    }
  }
}

// The lengths all fall short of one record. The run then succeeds without creating anything, so an
// existing index survives.
TEST(Indexer, NoRecordsLeavesTheIndexUntouched) {
  for (size_t length : {0, 1, 339}) {
    MemoryFileSystem fs;
    fs.files["P.qzh"] = std::string(length, '1');
    fs.files["P.qzv"] = "";
    fs.files["P.qze"] = "old index";
    const Outcome r = run(fs);
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(r.out, "") << length;
    EXPECT_EQ(fs.files["P.qze"], "old index") << length;
    for (const auto& c : fs.calls) EXPECT_EQ(c.rfind("create", 0), std::string::npos) << c;
  }
}

// The table has the same 2002 slots at all three sizes, so more records lead to more passes and
// not to a larger table.
TEST(Indexer, ManyPassesGiveTheOnePassIndex) {
  for (size_t n : {1000, 1001, 2500}) {
    const std::vector<TestRecord> records = testing::mixed_records(n);
    Project p(records);
    const Outcome r = run(p.fs);
    EXPECT_EQ(r.status, 0) << n;
    EXPECT_EQ(p.fs.files["P.qze"], reference_binary_index(records)) << n;
    EXPECT_TRUE(p.temporary_files().empty()) << n;
  }
}

TEST(Indexer, PassTakesAsManyRecordsAsItsSlotsHold) {
  // From 1000 records on the table has 2002 slots. A record needs two free slots, so a pass
  // takes 2001 records of one entry each, or 1001 records of two entries each.
  struct Case {
    const char* name;
    size_t records;
    int32_t viewable_number;
    // Passes before the last one, which writes the index file itself. 3004 records of two entries
    // take passes of 1001, 1001, 1001 and 1, so 3 runs are made.
    size_t temporary_runs;
  };
  const Case cases[] = {
      {"one entry each, 1001 records", 1001, -1, 0},
      {"one entry each, 2002 records", 2002, -1, 1},
      {"two entries each, 1001 records", 1001, 0, 0},
      {"two entries each, 1002 records", 1002, 0, 1},
      {"two entries each, 3004 records", 3004, 0, 3},
  };
  for (const Case& c : cases) {
    std::vector<TestRecord> records;
    for (size_t i = 0; i < c.records; ++i)
      records.push_back({"K" + std::to_string(i), c.viewable_number});
    Project p(records);
    EXPECT_EQ(run(p.fs).status, 0) << c.name;
    const size_t created = testing::runs_made(p.fs.calls);
    EXPECT_EQ(created, c.temporary_runs) << c.name;
    EXPECT_EQ(p.fs.files["P.qze"], reference_binary_index(records)) << c.name;
  }
}

// The limit of 100 characters holds for each entry, so a code of exactly 100 fails once a second
// entry appends a character to it.
TEST(Indexer, WbsCodeTooLongForTheIndexStops) {
  struct Case {
    const char* name;
    TestRecord record;
  };
  const Case cases[] = {
      {"101 characters", {std::string(101, 'A'), -1}},
      {"no NUL in the field", {std::string(102, 'A'), -1}},
      {"100 characters and a second entry", {std::string(100, 'A'), 0}},
  };
  for (const Case& c : cases) {
    // Passes take 1001 records of two entries: record 1501 lies in the second pass: the first
    // pass's run stays, the index is untouched.
    std::vector<TestRecord> records(1501, TestRecord{"1", 0});
    records.push_back(c.record);
    Project p(records);
    p.fs.files["P.qze"] = "old index";
    const Outcome r = run(p.fs);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "Record 1501: WBS code too long for the index\n\n") << c.name;
    EXPECT_EQ(p.fs.files["P.qze"], "old index") << c.name;
    EXPECT_EQ(p.temporary_files(), std::vector<std::string>{"qz000042"}) << c.name;
  }
  // The leading 0 marks the record as deleted, so its 102 characters do not stop the run.
  Project deleted({{"0" + std::string(101, 'A'), 0}, {"1", -1}});
  EXPECT_EQ(run(deleted.fs).status, 0) << "deleted records are not checked";
}

// The argument count is checked before a file is opened, and the hierarchy file is opened first,
// so the case with neither file names P.qzh. None of these endings may create an index.
TEST(Indexer, CommandLineAndMissingFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool hierarchy, viewable;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"no argument", {"./indexer"}, true, true, 1, "SYNTAX:   ./indexer <FILENAME>\n\n"},
      {"two arguments",
       {"bin/indexer", "P", "Q"},
       true,
       true,
       1,
       "SYNTAX:   bin/indexer <FILENAME>\n\n"},
      {"no hierarchy file", {"indexer", "P"}, false, true, 10, "Can't open P.qzh\n\n"},
      {"no viewable item file", {"indexer", "P"}, true, false, 10, "Can't open P.qzv\n\n"},
      {"neither", {"indexer", "P"}, false, false, 10, "Can't open P.qzh\n\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    if (c.hierarchy) fs.files["P.qzh"] = hierarchy_bytes({{"1", 0}});
    if (c.viewable) fs.files["P.qzv"] = "";
    const Outcome r = run(fs, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(fs.files.count("P.qze"), 0u) << c.name;
  }
}

// One record fits in a single pass, so the index is the first file written, through replace. A
// null writer there must end the run with status 10.
TEST(Indexer, UncreatableIndexFileStops) {
  struct NoCreate : MemoryFileSystem {
    std::unique_ptr<WriteFile> replace(const std::string&) override { return nullptr; }
  };
  NoCreate fs;
  fs.files["P.qzh"] = hierarchy_bytes({{"1", 0}});
  fs.files["P.qzv"] = "";
  const Outcome r = run(fs);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, "Can't open P.qze\n\n");
}

TEST(Indexer, FailedWriteOfATemporaryRunOrTheIndex) {
  // 4500 records of one entry each: passes of 2001, 2001 and 498 records, into qz000042,
  // qza00042 and the index file, each less than one block of 1 MiB and so written at once. A
  // write of each file fails in turn.
  struct Case {
    const char* name;
    std::string failed;
    size_t nth_write;  // of that file
    // The run whose write failed is removed, the one before it stays. When the index fails,
    // qza00042 alone is left, because the second pass has already merged qz000042 into it.
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"first temporary run", "qz000042", 1, {}},
      {"second temporary run", "qza00042", 1, {"qz000042"}},
      {"index file", "P.qze", 1, {"qza00042"}},
  };
  std::vector<TestRecord> records;
  for (int i = 0; i < 4500; ++i) records.push_back({std::to_string(i), -1});
  // A run without failures comes first, to learn which write of the whole run goes to which file.
  // The failing run repeats the same sequence, so the number still fits.
  WriteLogFileSystem logged;
  logged.files = Project(records).fs.files;
  ASSERT_EQ(run(logged).status, 0);
  for (const Case& c : cases) {
    const size_t failing_write = logged.nth_write_to(c.failed, c.nth_write);
    ASSERT_NE(failing_write, 0u) << c.name;
    Project p(records);
    p.fs.files["P.qze"] = "old index";
    FailingWriteFileSystem fs(p.fs, failing_write);
    const Outcome r = run(fs);
    EXPECT_EQ(r.status, 10) << c.name;
    EXPECT_EQ(r.out, "Error writing " + c.failed + "\n\n") << c.name;
    EXPECT_EQ(p.temporary_files(), c.left) << c.name;
    // The new index file is never moved into place: the old one stays as it was.
    EXPECT_EQ(p.fs.files["P.qze"], "old index") << c.name;
  }
}

// The 40 characters exceed the eight of a DOS base name and must not be cut in the input names or
// in the index name.
TEST(Indexer, LongBaseNameIsUsedWhole) {
  const std::string base = std::string(40, 'n');
  MemoryFileSystem fs;
  fs.files[base + ".qzh"] = hierarchy_bytes({{"1", -1}});
  fs.files[base + ".qzv"] = "";
  EXPECT_EQ(run(fs, {"indexer", base}).status, 0);
  EXPECT_EQ(fs.files[base + ".qze"], entries({{1, 0, 1, "1"}}));
}

// The hierarchy file reports three records more than it delivers, as a file cut while it is
// read does: the reading ends at the short read, with the records read so far.

TEST(Indexer, ShortReadEndsTheHierarchy) {
  const std::vector<TestRecord> records = {{"2", -1}, {"1", -1}};
  ShrunkFileSystem fs;
  fs.files["P.qzh"] = hierarchy_bytes(records) + "partial";
  fs.files["P.qzv"] = "";
  EXPECT_EQ(run(fs).status, 0);
  EXPECT_EQ(fs.files["P.qze"], reference_binary_index(records));
  // Both records must go straight into the index: the larger reported size may not lead to a
  // temporary run.
  for (const auto& c : fs.calls) EXPECT_EQ(c.rfind("create_new", 0), std::string::npos) << c;
}

}  // namespace
}  // namespace qz
