#include "common/dos_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::ScopedChdir;
using testing::TempDir;
using testing::write_file;

TEST(DosName, FindsFilesRegardlessOfCase) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ::mkdir("pics", 0777);
  write_file("pics/logo.pcc", "x");
  write_file("Exact.QZH", "x");
  write_file("dup.TXT", "x");
  write_file("DUP.txt", "x");

  struct Case {
    const char* name;
    const char* found;  // nullptr: no such file
  };
  const Case cases[] = {
      {"PICS\\LOGO.PCC", "pics/logo.pcc"},
      {"pics\\logo.pcc", "pics/logo.pcc"},
      {"Pics/Logo.Pcc", "pics/logo.pcc"},
      {"Exact.QZH", "Exact.QZH"},
      {"exact.qzh", "Exact.QZH"},
      {"dup.txt", "DUP.txt"},  // several match: the one that sorts first
      {"PICS\\NONE.PCC", nullptr},
      {"LOGO.PCC\\x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto got = find_dos_file(c.name);
    if (c.found == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.name;
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, c.found) << c.name;
    }
  }
}

// Found by fuzzing: each "a/.." of a name doubled the folders searched when the folder holds
// both "a" and "A", so that a name of 80 characters took minutes.
TEST(DosName, FoldersThatDifferInCaseOnlyAreSearchedOnce) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ::mkdir("a", 0777);
  ::mkdir("A", 0777);
  write_file("P.qzh", "x");
  write_file("p.QZH", "x");
  std::string name, found;
  for (int i = 0; i < 40; ++i) {
    name += "a/../";
    found += "A/../";
  }
  auto got = find_dos_file(name + "p.qZh");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, found + "P.qzh");
  EXPECT_EQ(resolve_dos_name(name + "new"), name + "new");  // the folders exist as named
}

TEST(DosName, AbsolutePathsAndNewFiles) {
  TempDir dir;
  ::mkdir(dir.file("Out").c_str(), 0777);
  write_file(dir.file("Out/a.qzs"), "x");
  std::string upper = dir.path() + "/OUT/A.QZS";
  ASSERT_TRUE(find_dos_file(upper).has_value());
  EXPECT_EQ(*find_dos_file(upper), dir.file("Out/a.qzs"));
  // A new file keeps its name as built, in the directory found regardless of case.
  EXPECT_EQ(resolve_dos_name(dir.path() + "\\OUT\\New.ERR"), dir.file("Out/New.ERR"));
  EXPECT_EQ(dos_to_posix("A\\B\\C.qzh"), "A/B/C.qzh");
}

}  // namespace
}  // namespace qz
