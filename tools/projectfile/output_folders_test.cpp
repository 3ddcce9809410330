/*
 * Tests, in real temporary folders, how staged output is moved to its final place. A test stages a
 * description and a picture folder through one OutputFolders, asks put_in_place to move the named
 * entries, then looks at what the folder holds. The flag given to put_in_place chooses between
 * refusing entries that stand there already and replacing them. Where an inner block holds the
 * OutputFolders, it is destroyed before the folder is listed, so the listing also shows that no
 * staging folder is left behind.
 */
#include "tools/projectfile/output_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/testing/temp_dir.h"

namespace qz::projectfile {
namespace {

namespace fs = std::filesystem;
using qz::testing::file_exists;
using qz::testing::names_in;
using qz::testing::read_file;
using qz::testing::TempDir;
using qz::testing::write_file;

// Stages a description "d.json" and a folder "pictures" with a file in it.
void stage(OutputFolders& out, const std::string& tag) {
  std::string error;
  // A failed ASSERT in this helper returns from the helper alone; the calling test then runs on,
  // with the failure recorded.
  ASSERT_TRUE(out.begin(error)) << error;
  ASSERT_TRUE(out.write_file("d.json", "{} " + tag, error)) << error;
  ASSERT_TRUE(out.make_folder("pictures", error)) << error;
  ASSERT_TRUE(out.write_file("pictures/A.PCX", "picture " + tag, error)) << error;
}

TEST(OutputFolders, PutsNewEntriesInPlaceAndLeavesNoStagingFolder) {
  TempDir dir;
  {
    OutputFolders out(real_file_system(), dir.path());
    stage(out, "new");
    // A search limited to position 0 is a prefix test: the staging folder has to lie directly in
    // the output folder, under a name that begins this way.
    EXPECT_EQ(out.staging().rfind(dir.path() + "/.qz-staging~", 0), 0u) << out.staging();
    std::string error;
    ASSERT_TRUE(out.put_in_place({"d.json", "pictures"}, false, error)) << error;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"d.json", "pictures"}));
  EXPECT_EQ(read_file(dir.file("d.json")), "{} new");
  EXPECT_EQ(read_file(dir.file("pictures/A.PCX")), "picture new");
}

TEST(OutputFolders, RefusesAnEntryThatStandsThereAndPutsBackWhatItMoved) {
  TempDir dir;
  // A plain file under the name of the staged folder makes the second of the two moves fail.
  write_file(dir.file("pictures"), "a file of the author's");
  {
    OutputFolders out(real_file_system(), dir.path());
    stage(out, "new");
    std::string error;
    EXPECT_FALSE(out.put_in_place({"d.json", "pictures"}, false, error));
    EXPECT_NE(error.find(dir.file("pictures")), std::string::npos) << error;
  }
  // The description moved first must be gone again, or d.json would be listed here too.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pictures"}));
  EXPECT_EQ(read_file(dir.file("pictures")), "a file of the author's");
}

TEST(OutputFolders, ReplacesEntriesWhenAskedWithoutWritingThroughLinks) {
  TempDir dir;
  fs::create_directory(dir.file("pictures"));
  write_file(dir.file("pictures/OLD.PCX"), "old picture");
  write_file(dir.file("elsewhere.json"), "the link's target");
  // The link's target is relative, so it resolves within the temporary folder, to elsewhere.json.
  fs::create_symlink("elsewhere.json", dir.file("d.json"));
  {
    OutputFolders out(real_file_system(), dir.path());
    stage(out, "new");
    std::string error;
    ASSERT_TRUE(out.put_in_place({"d.json", "pictures"}, true, error)) << error;
  }
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"d.json", "elsewhere.json", "pictures"}));
  // Writing through the link would leave it a link and change elsewhere.json; the three checks
  // together rule that out.
  EXPECT_FALSE(fs::is_symlink(dir.file("d.json")));
  EXPECT_EQ(read_file(dir.file("d.json")), "{} new");
  EXPECT_EQ(read_file(dir.file("elsewhere.json")), "the link's target");
  // OLD.PCX must be gone: the folder is exchanged as a whole, not merged with the new one.
  EXPECT_EQ(names_in(dir.file("pictures")), (std::vector<std::string>{"A.PCX"}));
}

TEST(OutputFolders, AFailedMovePutsEveryEarlierEntryBack) {
  TempDir dir;
  write_file(dir.file("d.json"), "old description");
  {
    OutputFolders out(real_file_system(), dir.path());
    stage(out, "new");
    std::string error;
    // "documents" was never staged: its move fails after d.json was exchanged.
    EXPECT_FALSE(out.put_in_place({"d.json", "pictures", "documents"}, true, error));
    EXPECT_NE(error.find("documents"), std::string::npos) << error;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"d.json"}));
  EXPECT_EQ(read_file(dir.file("d.json")), "old description");
}

TEST(OutputFolders, AFileThatCannotBeMadeIsNamed) {
  TempDir dir;
  OutputFolders out(real_file_system(), dir.path());
  std::string error;
  ASSERT_TRUE(out.begin(error)) << error;
  // The failing name is wanted in the message with its folder, as the caller gave it.
  EXPECT_FALSE(out.write_file("no-such-folder/A.PCX", "x", error));
  EXPECT_NE(error.find("no-such-folder/A.PCX"), std::string::npos) << error;
  OutputFolders nowhere(real_file_system(), dir.file("missing"));
  EXPECT_FALSE(nowhere.begin(error));
  EXPECT_NE(error.find(dir.file("missing")), std::string::npos) << error;
}

}  // namespace
}  // namespace qz::projectfile
