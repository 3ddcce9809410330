/*
 * Runs the text indexer against in-memory file systems and compares its exit status, its printed
 * text and the bytes of P.qze. A case stores encoded records as P.qzh, goes through run(), then
 * reads the files back; the expected index is a literal or comes from reference_text_index. The
 * recorded calls show which files were opened or created, and a log of writes from a good run
 * tells the failure cases where to strike.
 */
#include "indexers/textindexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "indexers/testing/runs_made.h"
#include "indexers/testing/shrunk_file_system.h"
#include "indexers/testing/test_hierarchy.h"

// GCC 12 at -O3 warns of an overlapping copy inside std::string's operator+ of a literal and a
// temporary string, which cannot overlap (a known false positive of GCC 12).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::hierarchy_bytes;
using testing::MemoryFileSystem;
using testing::reference_text_index;
using testing::ShrunkFileSystem;
using testing::TestRecord;
using testing::WriteLogFileSystem;

struct Outcome {
  int status;
  std::string out;
};

// Folds both endings into one Outcome, so a returned status and one thrown as ProgramExit compare
// alike. The stream lives outside the try block, which keeps text printed before a throw. Process
// id 42 shows up in the temporary names, as in qz000042.
Outcome run(FileSystem& fs, const std::vector<std::string>& args = {"textindexer", "P"}) {
  std::ostringstream out;
  int status;
  try {
    status = run_textindexer(args, fs, out, 42);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  return {status, out.str()};
}

struct Project {
  MemoryFileSystem fs;
  explicit Project(const std::vector<TestRecord>& records) {
    fs.files["P.qzh"] = hierarchy_bytes(records);
  }
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fs.files) {
      if (name.rfind("qz", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

TEST(Textindexer, FourLineExample) {
  // Codes '2', '1', '11', '0X', '12' in this file order: the deleted record 3 leaves no line.
  Project p({{"2"}, {"1"}, {"11"}, {"0X"}, {"12"}});
  const Outcome r = run(p.fs);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Sorted by code the order is 1, 11, 12, 2, held by records 1, 2, 4 and 0. Each line is a
  // four-character entry code, the record's code and CR LF; for codes of one character the fourth
  // character is P for record 0 and Q for record 1.
  EXPECT_EQ(p.fs.files["P.qze"], "0HJQ1\r\n0`e211\r\n0`e412\r\n0HJP2\r\n");
  EXPECT_TRUE(p.temporary_files().empty());
}

TEST(Textindexer, IgnoresViewableNumbersAndRectangles) {
  // The second record has an empty code, which does not count as deleted: it gets a line with the
  // entry code alone, ahead of "1".
  Project p({{"1", 0, 5, 5, 5, 5}, {"", 3}});
  EXPECT_EQ(run(p.fs).status, 0);
  EXPECT_EQ(p.fs.files["P.qze"], "0001\r\n0HJP1\r\n");
}

TEST(Textindexer, DoesNotNeedTheViewableItemFile) {
  Project p({{"1"}});
  EXPECT_EQ(p.fs.files.count("P.qzv"), 0u);
  EXPECT_EQ(run(p.fs).status, 0);
  for (const auto& c : p.fs.calls) EXPECT_NE(c, "open_read P.qzv");
}

TEST(Textindexer, AllRecordsDeletedGiveAnEmptyIndex) {
  Project p({{"01"}, {"0"}});
  // Records that are all deleted still replace the old index, with an empty one; a hierarchy
  // without a single whole record leaves it alone.
  p.fs.files["P.qze"] = "old";
  EXPECT_EQ(run(p.fs).status, 0);
  EXPECT_EQ(p.fs.files["P.qze"], "");
}

TEST(Textindexer, BytesCompareUnsigned) {
  Project p({{"\x82"}, {"z"}, {"A"}});
  EXPECT_EQ(run(p.fs).status, 0);
  EXPECT_EQ(p.fs.files["P.qze"], reference_text_index({{"\x82"}, {"z"}, {"A"}}));
  // Position 4 is the first byte after the entry code. Compared as signed chars, 0x82 would be
  // negative and come before "A"; this check holds even if the reference made the same mistake.
  EXPECT_EQ(p.fs.files["P.qze"].substr(4, 1), "A");
}

TEST(Textindexer, HierarchyCutAtEveryLength) {
  const std::vector<TestRecord> records = {{"2"}, {"01"}, {"1"}};
  const std::string whole = hierarchy_bytes(records);
  for (size_t length = 0; length <= whole.size(); ++length) {
    MemoryFileSystem fs;
    fs.files["P.qzh"] = whole.substr(0, length);
    EXPECT_EQ(run(fs).status, 0) << "cut at " << length;
    // The division rounds down, so a record cut short counts as absent: a file of one and a half
    // records gives the index of the first alone.
    const size_t whole_records = length / hierarchy_layout::kSize;
    if (whole_records == 0) {
      EXPECT_EQ(fs.files.count("P.qze"), 0u) << "cut at " << length;
    } else {
      const std::vector<TestRecord> kept(records.begin(), records.begin() + whole_records);
      EXPECT_EQ(fs.files["P.qze"], reference_text_index(kept)) << "cut at " << length;
    }
  }
}

TEST(Textindexer, NoRecordsLeavesTheIndexUntouched) {
  for (size_t length : {0, 1, 339}) {
    MemoryFileSystem fs;
    fs.files["P.qzh"] = std::string(length, '1');
    fs.files["P.qze"] = "old index";
    const Outcome r = run(fs);
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(r.out, "") << length;
    EXPECT_EQ(fs.files["P.qze"], "old index") << length;
  }
}

TEST(Textindexer, ManyPassesGiveTheOnePassOrder) {
  struct Case {
    size_t records;
    size_t temporary_runs;
  };
  // Each pass takes 1000 records and the last one writes the index itself, so there is one run
  // fewer than passes: 2500 records take three passes and leave two runs.
  for (const Case c : {Case{1000, 0}, Case{1001, 1}, Case{2500, 2}}) {
    const std::vector<TestRecord> records = testing::mixed_records(c.records);
    Project p(records);
    EXPECT_EQ(run(p.fs).status, 0) << c.records;
    EXPECT_EQ(p.fs.files["P.qze"], reference_text_index(records)) << c.records;
    EXPECT_TRUE(p.temporary_files().empty()) << c.records;
    const size_t created = testing::runs_made(p.fs.calls);
    EXPECT_EQ(created, c.temporary_runs) << c.records;
  }
}

TEST(Textindexer, EqualCodesKeepRecordOrderAcrossPasses) {
  // Records 0, 999, 1000 and 2400 share a code; passes meet them in different runs.
  std::vector<TestRecord> records;
  for (int i = 0; i < 2500; ++i) {
    const bool same = i == 0 || i == 999 || i == 1000 || i == 2400;
    records.push_back({same ? "S" : "K" + std::to_string(i)});
  }
  Project p(records);
  EXPECT_EQ(run(p.fs).status, 0);
  const std::string& index = p.fs.files["P.qze"];
  EXPECT_EQ(index, reference_text_index(records));
  // "S" sorts after every "K" code, so the four equal records must form the end of the index, in
  // rising record number.
  std::string expected_tail;
  for (uint32_t n : {0u, 999u, 1000u, 2400u}) {
    const auto code = encode_entry_code(1, 0, n);
    expected_tail += std::string(code.begin(), code.end()) + "S\r\n";
  }
  // With a shorter index the subtraction below would wrap around and substr would throw instead of
  // reporting a failure.
  ASSERT_GE(index.size(), expected_tail.size());
  EXPECT_EQ(index.substr(index.size() - expected_tail.size()), expected_tail);
}

TEST(Textindexer, RecordTheTextFormCannotCarryStops) {
  struct Case {
    const char* name;
    std::vector<TestRecord> records;
    std::string out;
  };
  // Records 0 to 99999 are deleted and need no line, so the last one, number 100000, is the first
  // whose number matters.
  std::vector<TestRecord> many(100001, TestRecord{"0D"});
  many.back() = {"1"};
  const Case cases[] = {
      {"100 characters",
       {{"1"}, {std::string(100, 'A')}},
       "Record 1: beyond what the text index can carry\n\n"},
      {"line end in the code", {{"1\n2"}}, "Record 0: beyond what the text index can carry\n\n"},
      {"record number 100000", many, "Record 100000: beyond what the text index can carry\n\n"},
  };
  for (const Case& c : cases) {
    Project p(c.records);
    p.fs.files["P.qze"] = "old index";
    const Outcome r = run(p.fs);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(p.fs.files["P.qze"], "old index") << c.name;
  }
  // The accepted side of the limit: 99 characters fit where 100 do not, and a deleted code of 102
  // characters is no obstacle because it never becomes a line.
  Project fine({{std::string(99, 'A')}, {"0" + std::string(101, 'B')}});
  EXPECT_EQ(run(fine.fs).status, 0) << "99 characters, and a long deleted code";
  EXPECT_EQ(fine.fs.files["P.qze"], reference_text_index({{std::string(99, 'A')}}));
}

TEST(Textindexer, CommandLineAndMissingFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool hierarchy;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"no argument", {"textindexer"}, true, 1, "SYNTAX:   textindexer <FILENAME>\n\n"},
      {"two arguments",
       {"/x/textindexer", "P", "Q"},
       true,
       1,
       "SYNTAX:   /x/textindexer <FILENAME>\n\n"},
      {"no hierarchy file", {"textindexer", "P"}, false, 10, "Can't open P.qzh\n\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    if (c.hierarchy) fs.files["P.qzh"] = hierarchy_bytes({{"1"}});
    const Outcome r = run(fs, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(fs.files.count("P.qze"), 0u) << c.name;
  }
}

TEST(Textindexer, NoFreeTemporaryNameStops) {
  // One record over a full chunk forces a temporary run. All 27 names, qz000042 and qza00042 to
  // qzz00042, are taken, so none can be created.
  std::vector<TestRecord> records(1001, TestRecord{"1"});
  Project p(records);
  p.fs.files["qz000042"] = "";
  for (char c = 'a'; c <= 'z'; ++c) p.fs.files[std::string("qz") + c + "00042"] = "";
  const Outcome r = run(p.fs);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, "Proplem creating template file\n\n");
  EXPECT_EQ(p.fs.files.count("P.qze"), 0u);
}

TEST(Textindexer, FailedWriteOfATemporaryRunOrTheIndex) {
  // 2500 records: passes of 1000, 1000 and 500, into qz000042, qza00042 and the index file.
  // The first write of the first run fails, the last of the second, the first of the index.
  struct Case {
    const char* name;
    std::string failed;
    size_t nth_write;  // of that file; 0 for its last
    std::vector<std::string> left;
  };
  // The file whose write failed is removed, but the run being merged into it stays. In the last
  // row qz000042 is gone too, since it was dropped once qza00042 was complete.
  const Case cases[] = {
      {"first temporary run", "qz000042", 1, {}},
      {"second temporary run", "qza00042", 0, {"qz000042"}},
      {"index file", "P.qze", 1, {"qza00042"}},
  };
  std::vector<TestRecord> records;
  for (int i = 0; i < 2500; ++i) records.push_back({"K" + std::to_string(i)});
  WriteLogFileSystem logged;
  logged.files = Project(records).fs.files;
  ASSERT_EQ(run(logged).status, 0);
  for (const Case& c : cases) {
    size_t nth = c.nth_write;
    if (nth == 0)
      nth = static_cast<size_t>(std::count(logged.writes.begin(), logged.writes.end(), c.failed));
    // Turns a count within one file into a count over all writes, which is what the failing file
    // system goes by. Zero would mean that the good run made no such write, leaving the case with
    // nothing to test.
    const size_t failing_write = logged.nth_write_to(c.failed, nth);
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

// The hierarchy file reports three records more than it delivers, as a file cut while it is
// read does: the reading ends at the short read, with the records read so far.

TEST(Textindexer, ShortReadEndsTheHierarchy) {
  const std::vector<TestRecord> records = {{"2", -1}, {"1", -1}};
  ShrunkFileSystem fs;
  fs.files["P.qzh"] = hierarchy_bytes(records) + "partial";
  EXPECT_EQ(run(fs).status, 0);
  EXPECT_EQ(fs.files["P.qze"], reference_text_index(records));
  // A create_new call would mean a temporary run; the short read must not lead to another pass.
  for (const auto& c : fs.calls) EXPECT_EQ(c.rfind("create_new", 0), std::string::npos) << c;
}

}  // namespace
}  // namespace qz
