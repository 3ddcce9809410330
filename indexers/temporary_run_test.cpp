/*
 * Checks how run names are formed, which one is chosen when some are taken, and how the search
 * ends when none can be had. The files live in memory, and small subclasses change the lookup or
 * the creation to imitate a lookup blind to letter case, a name lost to another program, and a
 * refused creation. The creation tests use process number 4321, so qz004321 is the first
 * candidate.
 */
#include "indexers/temporary_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"

namespace qz {
namespace {

using testing::MemoryFileSystem;

TEST(TemporaryRunName, LastSixDigitsOfTheProcessNumber) {
  struct Case {
    long pid;
    char letter;
    const char* name;
  };
  // Short numbers are padded with zeros and long ones lose their leading digits. A letter replaces
  // the first of the six digits: 1234567 gives 234567, and with 'z' it becomes z34567.
  const Case cases[] = {
      {4321, '\0', "qz004321"}, {1234567, '\0', "qz234567"}, {0, '\0', "qz000000"},
      {4321, 'a', "qza04321"},  {1234567, 'z', "qzz34567"},  {999999, '\0', "qz999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(temporary_run_name(c.pid, c.letter), c.name) << c.pid << " " << c.letter;
  }
}

TEST(TemporaryRun, TakesTheFirstFreeName) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {"digits free", {}, "qz004321"},
      {"digits taken", {"qz004321"}, "qza04321"},
      {"digits and a taken", {"qz004321", "qza04321"}, "qzb04321"},
      {"a gap is used", {"qz004321", "qzb04321"}, "qza04321"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    for (const auto& n : c.existing) fs.files[n] = "keep";
    std::ostringstream out;
    TemporaryRun run = create_temporary_run(fs, 4321, "no name\n", out);
    EXPECT_EQ(run.name, c.expected) << c.name;
    ASSERT_NE(run.file, nullptr) << c.name;
    EXPECT_EQ(out.str(), "") << c.name;
    // Indexing adds an empty entry for a missing name, so this fails for a deleted file as well as
    // for an overwritten one.
    for (const auto& n : c.existing) EXPECT_EQ(fs.files[n], "keep") << c.name;
  }
}

// Files in memory found by the DOS lookup: a name exists when a file of that name, in any
// spelling of its letters, does; an exact creation is refused by the exact name only.
class AnySpellingFileSystem : public MemoryFileSystem {
 public:
  bool exists(const std::string& name) override {
    if (files.count(name)) return true;
    for (const auto& [other, bytes] : files) {
      // The sizes are compared first because std::equal reads as many characters of name as other
      // has.
      if (other.size() == name.size() &&
          std::equal(other.begin(), other.end(), name.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        return true;
      }
    }
    return false;
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    if (exists(name)) return nullptr;
    return MemoryFileSystem::create_new(name);
  }
  std::unique_ptr<WriteFile> create_new_exact(const std::string& name) override {
    // The qualified call goes past this class's create_new, which would also refuse a name that
    // exists in another spelling.
    return MemoryFileSystem::create_new(name);
  }
};

TEST(TemporaryRun, ANameInAnotherSpellingIsTaken) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::string expected;
  };
  // In the mixed case, qZ004321 takes the digits and Qza04321 takes 'a', so the search ends at
  // 'b'.
  const Case cases[] = {
      {"capitals", {"QZ004321"}, "qza04321"},
      {"mixed", {"qZ004321", "Qza04321"}, "qzb04321"},
      {"an exact name and another spelling", {"qz004321", "QZA04321"}, "qzb04321"},
  };
  for (const Case& c : cases) {
    AnySpellingFileSystem fs;
    for (const auto& n : c.existing) fs.files[n] = "keep";
    std::ostringstream out;
    TemporaryRun run = create_temporary_run(fs, 4321, "no name\n", out);
    EXPECT_EQ(run.name, c.expected) << c.name;
    for (const auto& n : c.existing) EXPECT_EQ(fs.files[n], "keep") << c.name;
  }
}

TEST(TemporaryRunNames, PassesTakeTheNamesInTurnPastOtherSpellings) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::vector<std::string> expected;  // the name of each run, its predecessor still there
  };
  // In the free folder the digits come first. The second run passes them over as the open run and
  // takes 'a'; by the third the digits are deleted and free again. With the digits taken for good,
  // the same turn is made between 'a' and 'b'.
  const Case cases[] = {
      {"free folder", {}, {"qz004321", "qza04321", "qz004321", "qza04321"}},
      {"another spelling of the digits", {"QZ004321"}, {"qza04321", "qzb04321", "qza04321"}},
      {"the exact digits", {"qz004321"}, {"qza04321", "qzb04321", "qza04321"}},
  };
  for (const Case& c : cases) {
    AnySpellingFileSystem fs;
    for (const auto& n : c.existing) fs.files[n] = "keep";
    std::ostringstream out;
    TemporaryRunNames names(fs, 4321, "no name\n", out);
    std::string previous;
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      TemporaryRun run = names.create(previous);
      run.file->close();
      // The predecessor goes only after the new run exists, the order a merge needs, so its name
      // is free again for the next call.
      if (!previous.empty()) fs.files.erase(previous);
      previous = run.name;
      seen.push_back(run.name);
    }
    EXPECT_EQ(seen, c.expected) << c.name;
    for (const auto& n : c.existing) EXPECT_EQ(fs.files[n], "keep") << c.name;
  }
}

// Another program creates the name between the test and the creation.
class RacingFileSystem : public MemoryFileSystem {
 public:
  std::string steal;
  // The name is absent when looked up and appears only during creation. The search must therefore
  // look again after the refusal to tell a lost name from a failed creation.
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    if (name == steal) {
      files[name] = "theirs";
      return nullptr;
    }
    return MemoryFileSystem::create_new(name);
  }
};

TEST(TemporaryRun, NameTakenAtCreationPassesToTheNextLetter) {
  RacingFileSystem fs;
  fs.steal = "qz004321";
  std::ostringstream out;
  TemporaryRun run = create_temporary_run(fs, 4321, "no name\n", out);
  EXPECT_EQ(run.name, "qza04321");
  EXPECT_EQ(fs.files["qz004321"], "theirs");
}

TEST(TemporaryRun, NoFreeNameStopsWithTheMessage) {
  MemoryFileSystem fs;
  fs.files[temporary_run_name(4321, '\0')] = "";
  // With the digits alone, this takes all 27 candidates.
  for (char c = 'a'; c <= 'z'; ++c) fs.files[temporary_run_name(4321, c)] = "";
  std::ostringstream out;
  try {
    create_temporary_run(fs, 4321, "Problem creating template file\n\n", out);
    FAIL() << "no stop";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 10);
  }
  EXPECT_EQ(out.str(), "Problem creating template file\n\n");
}

class UncreatableFileSystem : public MemoryFileSystem {
 public:
  // Nothing is stored on refusal, so the second lookup still finds no file and the search stops at
  // the first name instead of trying the letters.
  std::unique_ptr<WriteFile> create_new(const std::string&) override { return nullptr; }
};

TEST(TemporaryRun, FreeNameThatCannotBeCreatedStops) {
  UncreatableFileSystem fs;
  std::ostringstream out;
  try {
    create_temporary_run(fs, 4321, "no name\n", out);
    FAIL() << "no stop";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 10);
  }
  EXPECT_EQ(out.str(), "Can't open qz004321\n\n");
}

}  // namespace
}  // namespace qz
