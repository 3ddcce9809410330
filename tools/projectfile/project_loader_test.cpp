/*
 * Checks load_project against project files built in memory by the record encoders, so that no
 * byte image has to be written out by hand. The fixture sets up a good project "p" without an
 * index; each test changes or removes one file and loads again. Several tests cut a file at every
 * possible length, which shows that a partial record is left out with a warning and never fails
 * the load.
 */
#include "tools/projectfile/project_loader.h"

#include <gtest/gtest.h>

#include "common/index_entry.h"
#include "common/testing/memory_file_system.h"

// GCC 12 at -O3 warns of an overlapping copy inside std::string's operator+ of a literal and a
// temporary string, which cannot overlap (a known false positive of GCC 12).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace qz::projectfile {
namespace {

using qz::testing::MemoryFileSystem;

// One record for each code, in the order given, with viewable_number -1 and the name "Item " plus
// the code, so that a test can tell which record it got.
std::string hierarchy_file(const std::vector<std::string>& codes) {
  std::string bytes;
  for (const auto& code : codes) {
    HierarchyRecord r;
    r.wbs = code;
    r.item_name = "Item " + code;
    r.viewable_number = -1;
    uint8_t raw[hierarchy_layout::kSize];
    encode_hierarchy_record(r, raw);
    bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
  }
  return bytes;
}

// Item numbers start at 1 while the loaded vector starts at 0: item 2, "P2.PCX", is
// viewable_items[1].
std::string viewable_file(size_t count) {
  std::string bytes;
  for (size_t n = 1; n <= count; ++n) {
    ViewableRecord r;
    r.item_number = static_cast<int32_t>(n);
    r.pathname = "P" + std::to_string(n) + ".PCX";
    uint8_t raw[viewable_layout::kSize];
    encode_viewable_record(r, raw);
    bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
  }
  return bytes;
}

// Width, height and the first colour are set to values other than 0, so that a field read as 0
// from a short file can be told from one that was read.
std::string settings_file() {
  Settings s;
  s.screen_width_px = 640;
  s.screen_height_px = 480;
  s.colour[0] = 14;
  uint8_t raw[settings_layout::kSize];
  encode_settings(s, raw);
  return std::string(reinterpret_cast<char*>(raw), sizeof raw);
}

class ProjectLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.files["p.qzh"] = hierarchy_file({"1", "2", "11"});
    fs.files["p.qzv"] = viewable_file(2);
    fs.files["p.qzg"] = settings_file();
  }
  bool load() {
    // Warnings are appended by the load, so without a new LoadedProject those of an earlier turn
    // would be counted again in the loops below.
    project = LoadedProject{};
    error.clear();
    return load_project(fs, "p", project, error);
  }
  MemoryFileSystem fs;
  LoadedProject project;
  std::string error;
};

TEST_F(ProjectLoaderTest, ReadsTheThreeFilesAndNoIndexWhenThereIsNone) {
  ASSERT_TRUE(load()) << error;
  const auto& d = project.description;
  ASSERT_EQ(d.hierarchy.size(), 3u);
  EXPECT_EQ(d.hierarchy[2].wbs, "11");
  EXPECT_EQ(d.hierarchy[2].item_name, "Item 11");
  ASSERT_EQ(d.viewable_items.size(), 2u);
  EXPECT_EQ(d.viewable_items[1].pathname, "P2.PCX");
  EXPECT_EQ(d.settings.screen_width_px, 640);
  EXPECT_EQ(d.settings.colour[0], 14);
  EXPECT_FALSE(project.has_index);
  EXPECT_TRUE(project.warnings.empty());
}

TEST_F(ProjectLoaderTest, AMissingFileIsNamed) {
  for (const char* name : {"p.qzh", "p.qzv", "p.qzg"}) {
    // Puts back the file that the turn before erased, so that exactly one is missing each time.
    SetUp();
    fs.files.erase(name);
    EXPECT_FALSE(load()) << name;
    EXPECT_EQ(error, std::string("can't open ") + name);
  }
}

// Four index files in turn: one binary entry, two text lines, no bytes at all, and a binary entry
// cut to 100 bytes. The empty one still counts as present, with a form of its own; the cut one
// fits no form and fails the whole load.
TEST_F(ProjectLoaderTest, ReadsTheIndexInEitherForm) {
  uint8_t raw[index_layout::kSize];
  encode_index_entry({1, 1, 1, "2"}, raw);
  fs.files["p.qze"] = std::string(reinterpret_cast<char*>(raw), sizeof raw);
  ASSERT_TRUE(load()) << error;
  ASSERT_TRUE(project.has_index);
  EXPECT_EQ(project.index.form, IndexForm::kBinary);
  ASSERT_EQ(project.index.entries.size(), 1u);
  EXPECT_EQ(project.index.entries[0].key, "2");

  fs.files["p.qze"] = "0HJP1\r\n0HJQ2\r\n";
  ASSERT_TRUE(load()) << error;
  EXPECT_EQ(project.index.form, IndexForm::kText);
  EXPECT_EQ(project.index.entries.size(), 2u);

  fs.files["p.qze"] = "";
  ASSERT_TRUE(load()) << error;
  EXPECT_TRUE(project.has_index);
  EXPECT_EQ(project.index.form, IndexForm::kEmpty);

  fs.files["p.qze"] = std::string(reinterpret_cast<char*>(raw), 100);
  EXPECT_FALSE(load());
  EXPECT_EQ(error, "p.qze: neither a binary nor a text index");
}

TEST_F(ProjectLoaderTest, HierarchyFileTruncatedAtEveryLength) {
  const std::string full = fs.files["p.qzh"];
  // Runs from the empty file to the whole one, both ends included. For three records of 340 bytes,
  // n = 700 must give 2 records and a warning of 20 bytes, while n = 680 gives 2 records and no
  // warning.
  for (size_t n = 0; n <= full.size(); ++n) {
    fs.files["p.qzh"] = full.substr(0, n);
    ASSERT_TRUE(load()) << "length " << n;
    EXPECT_EQ(project.description.hierarchy.size(), n / hierarchy_layout::kSize) << "length " << n;
    const size_t left = n % hierarchy_layout::kSize;
    if (left == 0) {
      EXPECT_TRUE(project.warnings.empty()) << "length " << n;
    } else {
      ASSERT_EQ(project.warnings.size(), 1u) << "length " << n;
      EXPECT_EQ(project.warnings[0],
                "p.qzh: the last " + std::to_string(left) +
                    " bytes are not a whole 340-byte record and are not shown");
    }
  }
}

TEST_F(ProjectLoaderTest, ViewableItemFileTruncatedAtEveryLength) {
  const std::string full = fs.files["p.qzv"];
  for (size_t n = 0; n <= full.size(); ++n) {
    fs.files["p.qzv"] = full.substr(0, n);
    ASSERT_TRUE(load()) << "length " << n;
    EXPECT_EQ(project.description.viewable_items.size(), n / viewable_layout::kSize)
        << "length " << n;
    EXPECT_EQ(project.warnings.size(), n % viewable_layout::kSize == 0 ? 0u : 1u) << "length " << n;
  }
}

TEST_F(ProjectLoaderTest, SettingsFileOfEveryLengthReadsAsTheGeneratorReadsIt) {
  const std::string full = settings_file();
  // Goes two bytes past the full 18, with filler bytes that must change no value but must bring a
  // warning.
  for (size_t n = 0; n <= full.size() + 2; ++n) {
    std::string bytes = full.substr(0, n);
    if (n > full.size()) bytes += std::string(n - full.size(), '\x11');
    fs.files["p.qzg"] = bytes;
    ASSERT_TRUE(load()) << "length " << n;
    const Settings s = project.description.settings;
    // The width is stored low byte first in bytes 10 and 11. 640 is 0x0280, so a file of 11 bytes
    // holds just the low byte 0x80, which reads as 128 with the missing high byte taken as 0.
    EXPECT_EQ(s.screen_width_px, n >= 12 ? 640 : n == 11 ? 128 : 0) << "length " << n;
    EXPECT_EQ(project.warnings.size(), n == full.size() ? 0u : 1u) << "length " << n;
  }
}

TEST_F(ProjectLoaderTest, TextWithoutNulFillsItsWholeField) {
  std::string bytes = fs.files["p.qzh"];
  // Overwrites the field's terminating NUL too, so the decoder has to stop at the field's width of
  // 41 and not run on into the next field.
  for (size_t i = 0; i < hierarchy_layout::kItemNameWidth; ++i) {
    bytes[hierarchy_layout::kItemName + i] = 'n';
  }
  fs.files["p.qzh"] = bytes;
  ASSERT_TRUE(load());
  EXPECT_EQ(project.description.hierarchy[0].item_name, std::string(41, 'n'));
}

}  // namespace
}  // namespace qz::projectfile
