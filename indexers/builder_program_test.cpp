/*
 * Puts run_builder through each kind of ending on real files in a temporary directory. Every case
 * leaves one closed file and one still open, so the clean-up must tell them apart. The status, the
 * printed text and the files that remain are then compared.
 */
#include "indexers/builder_program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "common/program_exit.h"
#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::file_exists;
using testing::ScopedChdir;
using testing::TempDir;

// A run that writes "P.qze" and the whole run "qz000001", then ends as `end` says.
int run_and_end(FileSystem& fs, const std::function<int()>& end) {
  auto run = fs.create_new("qz000001");
  run->write("r", 1);
  run->close();
  // The index is written but not closed, so it is still the file being written when end() returns
  // or throws.
  auto index = fs.create("P.qze");
  index->write("cut", 3);
  return end();
}

TEST(RunBuilder, EveryEndingBecomesTheExitStatus) {
  struct Case {
    const char* name;
    std::function<int()> end;
    int status;
    std::string out;
    bool index_kept;
  };
  // ProgramExit counts as a planned ending: status 10 passes through and the cut index stays,
  // while the last two cases lose it.
  const Case cases[] = {
      {"a returned status", [] { return 0; }, 0, "", true},
      {"an ending deep inside", []() -> int { throw ProgramExit{10}; }, 10, "", true},
      {"an unexpected exception", []() -> int { throw std::out_of_range("vector::at"); }, 1,
       "Internal error: vector::at\n\n", false},
      {"something not an exception", []() -> int { throw 7; }, 1,
       "Internal error: unknown exception\n\n", false},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps create_new from meeting the run file of the case before.
    TempDir dir;
    ScopedChdir cd(dir.path());
    InterruptCleanupFileSystem fs(real_file_system());
    std::ostringstream out;
    const BuilderRun run = [&c](const std::vector<std::string>&, FileSystem& files, std::ostream&,
                                long) { return run_and_end(files, c.end); };
    EXPECT_EQ(run_builder(run, {"indexer", "P"}, fs, out, 1), c.status) << c.name;
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(file_exists(dir.file("P.qze")), c.index_kept) << c.name << ": the cut index";
    EXPECT_TRUE(file_exists(dir.file("qz000001"))) << c.name << ": a whole run stays";
  }
}

}  // namespace
}  // namespace qz
