// End-to-end runs of the built `textindexer` in a fresh directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "indexers/testing/test_hierarchy.h"
#include "run_program.h"

namespace qz::testing {
namespace {

// Plain names, in a set, so that the order in which the directory lists them does not matter.
std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

class TextindexerProgram : public ::testing::Test {
 protected:
  void project(const std::vector<TestRecord>& records) {
    write_file(dir.file("P.qzh"), hierarchy_bytes(records));
  }
  ProgramRun textindexer(const std::vector<std::string>& args = {"P"}) {
    RunOptions options;
    options.cwd = dir.path();
    return run_program(program_path("textindexer"), args, options);
  }
  TempDir dir;
};

TEST_F(TextindexerProgram, FourLineExampleWithoutViewableItemFile) {
  project({{"2"}, {"1"}, {"11"}, {"0X"}, {"12"}});
  const ProgramRun r = textindexer();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  // A line is a four-character entry code, the WBS code and a line end. Lines are sorted by WBS
  // code, while the entry code keeps the record's place in the hierarchy: "1" is record 1 and
  // comes first, "2" is record 0 and comes last. The deleted record "0X" gives no line.
  EXPECT_EQ(read_file(dir.file("P.qze")), "0HJQ1\r\n0`e211\r\n0`e412\r\n0HJP2\r\n");
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"P.qzh", "P.qze"}));
}

TEST_F(TextindexerProgram, EntryCodesOfLevelAndRecordNumber) {
  // Level 1 record 0 is "0HJP"; level 3 record 5 is "19?U"; rectangles and viewable numbers
  // change nothing.
  project({{"1", 3, 1, 1, 1, 1}, {"01"}, {"02"}, {"03"}, {"04"}, {"1A2", 0}});
  ASSERT_EQ(textindexer().status, 0);
  // The four records that start with "0" are deleted and give no line, but they still count, so
  // "1A2" is record 5. Its level is the length of its code, 3.
  EXPECT_EQ(read_file(dir.file("P.qze")), "0HJP1\r\n19?U1A2\r\n");
}

TEST_F(TextindexerProgram, ManyPassesKeepOneOrderAndLeaveNoRun) {
  // The second round runs over the index of the first, so it also shows that an existing index is
  // replaced.
  for (size_t n : {1001, 2500}) {
    const std::vector<TestRecord> records = mixed_records(n);
    project(records);
    const ProgramRun r = textindexer();
    EXPECT_EQ(r.status, 0) << n;
    EXPECT_EQ(r.output, "") << n;
    EXPECT_EQ(read_file(dir.file("P.qze")), reference_text_index(records)) << n;
    // The exact list of files shows that no temporary file stays behind.
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"P.qzh", "P.qze"})) << n;
  }
}

// Whole records that are all deleted are no failure and give an index without lines, unlike a
// hierarchy without a whole record, which leaves the index alone.
TEST_F(TextindexerProgram, AllDeletedGiveAnEmptyIndex) {
  project({{"01"}, {"02"}});
  ASSERT_EQ(textindexer().status, 0);
  EXPECT_EQ(read_file(dir.file("P.qze")), "");
}

TEST_F(TextindexerProgram, NoWholeRecordLeavesTheIndexUntouched) {
  for (size_t length : {0, 339}) {
    write_file(dir.file("P.qzh"), std::string(length, '1'));
    // Written anew in each round, so that each length is checked against an index known to be
    // there.
    write_file(dir.file("P.qze"), "old index");
    const ProgramRun r = textindexer();
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(r.output, "") << length;
    EXPECT_EQ(read_file(dir.file("P.qze")), "old index") << length;
  }
}

// A failure is told on standard output, the only stream gathered here, and leaves no index file.
TEST_F(TextindexerProgram, FailuresGiveTheirMessageAndStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The name the program is started under, which the syntax message repeats with its folder;
    // empty means the program's path.
    std::string argv0;
    // Whether P.qzh exists. It does in the cases with a wrong number of arguments, so only that
    // number can be the cause of the failure.
    bool hierarchy;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"no argument", {}, "textindexer", true, 1, "SYNTAX:   textindexer <FILENAME>\n\n"},
      {"three arguments",
       {"P", "Q", "R"},
       "/opt/textindexer",
       true,
       1,
       "SYNTAX:   /opt/textindexer <FILENAME>\n\n"},
      {"no hierarchy file", {"P"}, "", false, 10, "Can't open P.qzh\n\n"},
  };
  for (const Case& c : cases) {
    TempDir d;
    if (c.hierarchy) write_file(d.file("P.qzh"), hierarchy_bytes({{"1"}}));
    RunOptions options;
    options.cwd = d.path();
    options.argv0 = c.argv0;
    const ProgramRun r = run_program(program_path("textindexer"), c.args, options);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_FALSE(file_exists(d.file("P.qze"))) << c.name;
  }
}

TEST_F(TextindexerProgram, UncreatableIndexFile) {
  project({{"1"}});
  // A folder at the index's name makes its creation fail whatever rights the user has, which
  // permission bits would not do for root.
  std::filesystem::create_directory(dir.file("P.qze"));
  const ProgramRun r = textindexer();
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.output, "Can't open P.qze\n\n");
}

// A link at the index file's name is replaced by the new index file, never written through.
TEST_F(TextindexerProgram, ALinkAtTheIndexNameIsReplaced) {
  project(mixed_records(2500));
  write_file(dir.file("elsewhere"), "not an index");
  // The target is relative and so means the file beside the link; it exists, so a write through
  // the link would change its text.
  ASSERT_EQ(::symlink("elsewhere", dir.file("P.qze").c_str()), 0);
  const ProgramRun r = textindexer();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("elsewhere")), "not an index");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("P.qze")));
  EXPECT_EQ(read_file(dir.file("P.qze")), reference_text_index(mixed_records(2500)));
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"P.qzh", "P.qze", "elsewhere"}));
}

TEST_F(TextindexerProgram, RecordBeyondTheTextForm) {
  // Records are counted from 0 in the message, so the code of 100 characters is in record 2. The
  // two good records before it do not lead to a partial index: the old one stays whole.
  project({{"1"}, {"2"}, {std::string(100, 'C')}});
  write_file(dir.file("P.qze"), "old index");
  const ProgramRun r = textindexer();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.output, "Record 2: beyond what the text index can carry\n\n");
  EXPECT_EQ(read_file(dir.file("P.qze")), "old index");
}

}  // namespace
}  // namespace qz::testing
