#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/name_beside.h"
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

// Targets whose names fit the folder while NAME.old1 would not: the old files are kept under the
// names cut to leave room for the suffix (the same cut name for all three, so each takes the
// next number), and put back from there when a later move fails.
TEST(RealFileReplacer, LongNamesAreKeptUnderShorterNames) {
  for (const bool last_fails : {false, true}) {
    TempDir dir;
    const size_t limit = folder_name_max(dir.file("a"));
    ASSERT_GT(limit, 8u);
    std::vector<Replacement> replacements;
    std::vector<std::string> names;
    for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
      const std::string name = std::string(limit - 4, 'b') + ext;
      const std::string temporary = dir.file(std::string("new") + ext);
      write_file(temporary, std::string("new ") + ext);
      write_file(dir.file(name), std::string("old ") + ext);
      replacements.push_back({temporary, dir.file(name)});
      names.push_back(name);
    }
    // The last temporary is gone: its move fails once the old file is kept.
    if (last_fails) std::filesystem::remove(replacements.back().temporary);
    std::string failed;
    EXPECT_EQ(real_file_replacer().replace_all(replacements, failed), !last_fails) << last_fails;
    for (const auto& r : replacements) {
      const std::string ext = r.target.substr(r.target.size() - 4);
      EXPECT_EQ(read_file(r.target), (last_fails ? "old " : "new ") + ext) << last_fails;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(dir.path()), names) << last_fails << ": nothing is left beside them";
  }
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
