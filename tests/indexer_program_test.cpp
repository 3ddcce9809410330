// End-to-end runs of the built `indexer` in a fresh directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "indexers/testing/test_hierarchy.h"
#include "run_program.h"

namespace qz::testing {
namespace {

// Subdirectories are listed too, but not entered. Because callers compare the whole set, a
// leftover temporary file fails a test just as a missing output does.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// Builds the expected file image by laying the encoded entries end to end, with no header or
// separator, so n entries give n * kSize bytes. The list must already be in index order, since
// nothing is sorted here.
std::string entries(const std::vector<IndexEntry>& list) {
  std::string out;
  for (const IndexEntry& e : list) {
    uint8_t b[index_layout::kSize];
    encode_index_entry(e, b);
    // The explicit length matters: encoded entries contain zero bytes, at which a C string append
    // would stop.
    out.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  return out;
}

class IndexerProgram : public ::testing::Test {
 protected:
  // The viewable item file may be empty, but it must exist: without it the program stops with
  // "Can't open P.qzv".
  void project(const std::vector<TestRecord>& records, const std::string& base = "P") {
    write_file(dir.file(base + ".qzh"), hierarchy_bytes(records));
    write_file(dir.file(base + ".qzv"), "");
  }
  // Running inside the test's directory lets the base name stay relative, so the messages and file
  // names compared below carry no temporary path.
  ProgramRun indexer(const std::vector<std::string>& args = {"P"}) {
    RunOptions options;
    options.cwd = dir.path();
    return run_program(program_path("indexer"), args, options);
  }
  TempDir dir;
};

TEST_F(IndexerProgram, SixEntryExample) {
  // Four records give six entries: records 0 and 2 each appear twice, the second time with one
  // more character in the key ("1" and "1/", "11" and "110"). Entries are ordered by the first
  // number, which here equals the key's length, then by the third, then by key. So "12" with 0
  // comes before "1/" and "11" with 1, and '/' sorts before '1'.
  project({{"1", 0}, {"2", -1}, {"11", 3}, {"12", -1, 5}});
  const ProgramRun r = indexer();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(read_file(dir.file("P.qze")), entries({{1, 0, 1, "1"},
                                                   {1, 1, 1, "2"},
                                                   {2, 3, 0, "12"},
                                                   {2, 0, 1, "1/"},
                                                   {2, 2, 1, "11"},
                                                   {3, 2, 0, "110"}}));
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"P.qzh", "P.qzv", "P.qze"}));
}

TEST_F(IndexerProgram, DeletedRecordsAndTheFill) {
  // "0X" is the deleted record. It gets no entry, yet the records after it are still numbered as
  // if it counted.
  project({{"2", -1}, {"0X", 0}, {"12", -1}, {"1", -1}});
  ASSERT_EQ(indexer().status, 0);
  const std::string index = read_file(dir.file("P.qze"));
  ASSERT_EQ(index.size(), 3 * index_layout::kSize);
  // '1' record 3, '2' record 0, '12' record 2: the deleted record keeps its number.
  EXPECT_EQ(index, entries({{1, 3, 1, "1"}, {1, 0, 1, "2"}, {2, 2, 1, "12"}}));
  const std::string third = index.substr(2 * index_layout::kSize);
  // The key starts at byte 7 and ends with a zero. '+' fills bytes 10 to 106, and byte 107 is zero
  // again. The length 3 is given because a plain literal would lose its zero.
  EXPECT_EQ(third.substr(7, 3), std::string("12\0", 3));
  EXPECT_EQ(third.substr(10, 97), std::string(97, '+'));
  EXPECT_EQ(third[107], '\0');
  EXPECT_EQ(third[1], '\0');
}

TEST_F(IndexerProgram, ManyPassesGiveTheOnePassIndexAndLeaveNoRun) {
  // Both sizes use the same directory, so the second run also has to replace the first run's
  // index.
  for (size_t n : {1001, 2500}) {
    const std::vector<TestRecord> records = mixed_records(n);
    project(records);
    const ProgramRun r = indexer();
    EXPECT_EQ(r.status, 0) << n;
    EXPECT_EQ(r.output, "") << n;
    EXPECT_EQ(read_file(dir.file("P.qze")), reference_binary_index(records)) << n;
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"P.qzh", "P.qzv", "P.qze"})) << n;
  }
}

TEST_F(IndexerProgram, NoWholeRecordLeavesTheIndexUntouched) {
  for (size_t length : {0, 339}) {
    write_file(dir.file("P.qzh"), std::string(length, '1'));
    write_file(dir.file("P.qzv"), "");
    // Written anew for each length, so that both runs start with an old index to preserve.
    write_file(dir.file("P.qze"), "old index");
    const ProgramRun r = indexer();
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(r.output, "") << length;
    EXPECT_EQ(read_file(dir.file("P.qze")), "old index") << length;
  }
}

TEST_F(IndexerProgram, FailuresGiveTheirMessageAndStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The syntax message repeats the program name exactly as it was started, path included, so
    // these cases set it themselves.
    std::string argv0;
    bool hierarchy, viewable;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"no argument", {}, "indexer", true, true, 1, "SYNTAX:   indexer <FILENAME>\n\n"},
      {"two arguments",
       {"P", "Q"},
       "./bin/indexer",
       true,
       true,
       1,
       "SYNTAX:   ./bin/indexer <FILENAME>\n\n"},
      {"no hierarchy file", {"P"}, "", false, true, 10, "Can't open P.qzh\n\n"},
      {"no viewable item file", {"P"}, "", true, false, 10, "Can't open P.qzv\n\n"},
  };
  for (const Case& c : cases) {
    // Each case needs its own directory: a hierarchy or item file left by an earlier case would
    // hide the missing file that a later one tests.
    TempDir d;
    if (c.hierarchy) write_file(d.file("P.qzh"), hierarchy_bytes({{"1", 0}}));
    if (c.viewable) write_file(d.file("P.qzv"), "");
    RunOptions options;
    options.cwd = d.path();
    options.argv0 = c.argv0;
    const ProgramRun r = run_program(program_path("indexer"), c.args, options);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_FALSE(file_exists(d.file("P.qze"))) << c.name;
  }
}

TEST_F(IndexerProgram, UncreatableIndexFile) {
  project({{"1", 0}});
  // A directory at the index's name cannot be replaced by a file, so the run must report it and
  // leave the directory standing.
  std::filesystem::create_directory(dir.file("P.qze"));
  const ProgramRun r = indexer();
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.output, "Can't open P.qze\n\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("P.qze")));
}

// The index file takes the place of what stands at its name only when it is whole: a link
// there is replaced, never written through; the name the DOS lookup finds is the one replaced;
// the new file keeps the permission bits of the one it replaces.
TEST_F(IndexerProgram, TheIndexFileReplacesWhatStandsAtItsName) {
  const std::string whole = reference_binary_index(mixed_records(2500));
  struct Case {
    const char* name;
    // An ASSERT in one of these functions returns from that function only; the test itself goes on
    // with the case.
    std::function<void(const TempDir&)> before;
    std::string replaced;                     // the file that must hold the new index
    std::map<std::string, std::string> kept;  // files that stay as they were
    unsigned mode;                            // of the new index file
  };
  const Case cases[] = {
      {"a link to another file",
       [](const TempDir& d) {
         write_file(d.file("elsewhere"), "not an index");
         ASSERT_EQ(::symlink("elsewhere", d.file("P.qze").c_str()), 0);
       },
       "P.qze",
       {{"elsewhere", "not an index"}},
       0644},
      {"a link to nothing",
       [](const TempDir& d) { ASSERT_EQ(::symlink("gone/nowhere", d.file("P.qze").c_str()), 0); },
       "P.qze",
       {},
       0644},
      {"a file whose name differs in letter case",
       [](const TempDir& d) { write_file(d.file("p.QZE"), "old index"); },
       "p.QZE",
       {},
       0644},
      {"a file only its owner may read",
       [](const TempDir& d) {
         write_file(d.file("P.qze"), "old index");
         ::chmod(d.file("P.qze").c_str(), 0600);
       },
       "P.qze",
       {},
       0600},
  };
  for (const Case& c : cases) {
    // The cases share the fixture's directory. Leftovers would upset the exact file set checked at
    // the end, and an earlier index would pass its permission bits on to the next.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::remove_all(e.path());
    }
    const TempDir& fresh = dir;
    // The child process inherits this mask, so the expected 0644 does not depend on the caller's
    // setting. The old mask is restored right after the run because it belongs to the whole test
    // process.
    const mode_t old_mask = ::umask(022);
    project(mixed_records(2500));
    c.before(fresh);
    const ProgramRun r = indexer();
    ::umask(old_mask);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.output, "") << c.name;
    struct stat st {};
    // lstat looks at the name itself. With stat, a link that had survived could pass as the
    // regular file it points to.
    ASSERT_EQ(::lstat(fresh.file(c.replaced).c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(read_file(fresh.file(c.replaced)), whole) << c.name;
    for (const auto& [file, bytes] : c.kept)
      EXPECT_EQ(read_file(fresh.file(file)), bytes) << c.name;
    // The exact set also shows that the letter-case run made no second P.qze beside p.QZE.
    std::set<std::string> expected = {"P.qzh", "P.qzv", c.replaced};
    for (const auto& [file, bytes] : c.kept) expected.insert(file);
    EXPECT_EQ(files_in(fresh.path()), expected) << c.name;
  }
}

TEST_F(IndexerProgram, WbsCodeTooLong) {
  // Record numbers in messages count from 0, so the second record is reported as record 1. The
  // valid record before it must not lead to a partial index: the old one stays.
  project({{"1", 0}, {std::string(100, 'A'), 0}});
  write_file(dir.file("P.qze"), "old index");
  const ProgramRun r = indexer();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "Record 1: WBS code too long for the index\n\n");
  EXPECT_EQ(read_file(dir.file("P.qze")), "old index");
}

TEST_F(IndexerProgram, NamesAreLookedUpAsDosDoes) {
  std::filesystem::create_directory(dir.file("Sub"));
  write_file(dir.file("Sub/PROJ.QZH"), hierarchy_bytes({{"1", -1}}));
  write_file(dir.file("Sub/Proj.qzv"), "");
  // The backslash separates folders and letter case is ignored when finding existing names. The
  // new index lands in the existing "Sub", but takes its base name as typed, "proj", with a
  // lower-case extension.
  const ProgramRun r = indexer({"sub\\proj"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(read_file(dir.file("Sub/proj.qze")), entries({{1, 0, 1, "1"}}));
}

TEST_F(IndexerProgram, LongBaseName) {
  // Sixty characters is far beyond the eight of a DOS base name; the name must be neither cut nor
  // refused.
  const std::string base(60, 'b');
  project({{"1", -1}}, base);
  EXPECT_EQ(indexer({base}).status, 0);
  EXPECT_EQ(read_file(dir.file(base + ".qze")), entries({{1, 0, 1, "1"}}));
}

}  // namespace
}  // namespace qz::testing
