#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/testing/temp_dir.h"
#include "tools/projectfile/file_replacer.h"

namespace qz::projectfile {
namespace {

using qz::testing::file_exists;
using qz::testing::names_in;
using qz::testing::read_file;
using qz::testing::TempDir;
using qz::testing::write_file;

TEST(RealFileReplacer, ReplacesExistingFilesAndCreatesNewOnes) {
  TempDir dir;
  write_file(dir.file("a.new"), "new a");
  write_file(dir.file("b.new"), "new b");
  write_file(dir.file("a"), "old a");
  std::string failed;
  ASSERT_TRUE(real_file_replacer().replace_all(
      {{dir.file("a.new"), dir.file("a")}, {dir.file("b.new"), dir.file("b")}}, failed));
  EXPECT_EQ(read_file(dir.file("a")), "new a");
  EXPECT_EQ(read_file(dir.file("b")), "new b");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(RealFileReplacer, AFailureOnTheLastPutsTheEarlierOnesBack) {
  TempDir dir;
  write_file(dir.file("a.new"), "new a");
  write_file(dir.file("b.new"), "new b");
  write_file(dir.file("c.new"), "new c");
  write_file(dir.file("a"), "old a");
  ASSERT_EQ(::mkdir(dir.file("c").c_str(), 0777), 0);  // a directory cannot be replaced
  write_file(dir.file("c") + "/inside", "kept");
  std::string failed;
  EXPECT_FALSE(real_file_replacer().replace_all({{dir.file("a.new"), dir.file("a")},
                                                 {dir.file("b.new"), dir.file("b")},
                                                 {dir.file("c.new"), dir.file("c")}},
                                                failed));
  EXPECT_EQ(failed, dir.file("c"));
  EXPECT_EQ(read_file(dir.file("a")), "old a");
  EXPECT_FALSE(file_exists(dir.file("b")));
  EXPECT_EQ(read_file(dir.file("c") + "/inside"), "kept");
  // The temporary that was not moved is left for the caller; nothing else remains.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "c", "c.new"}));
  real_file_replacer().discard(dir.file("c.new"));
  EXPECT_FALSE(file_exists(dir.file("c.new")));
}

TEST(RealFileReplacer, AMissingTemporaryFails) {
  TempDir dir;
  write_file(dir.file("a"), "old a");
  std::string failed;
  EXPECT_FALSE(real_file_replacer().replace_all({{dir.file("gone"), dir.file("a")}}, failed));
  EXPECT_EQ(failed, dir.file("a"));
  EXPECT_EQ(read_file(dir.file("a")), "old a");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace qz::projectfile
