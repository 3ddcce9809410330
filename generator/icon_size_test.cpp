/*
 * Checks how an item's icon becomes a button size: picture names are completed, sizes come from
 * picture headers, and a text button takes over when no picture can be read. The size tests fill
 * the records of a fresh IconRun, measure through measure_item_icon, and check the size together
 * with what measuring changed in the records or reported as missing. Expected sizes are in screen
 * units, so pixels are doubled and divided by the screen's pixels.
 */
#include "generator/icon_size.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/little_endian.h"
#include "generator/testing/fragment_test_run.h"
#include "generator/testing/project_records.h"
#include "generator/testing/run_steps.h"

namespace qz {
namespace {

using fragment_testing::FragmentRun;
using fragment_testing::set_screen;
using testing::pcx_header;
using testing::ScopedChdir;

// In these cases the extension follows the name's last character: a capital A to Z gives .PCC,
// anything else, such as a digit, a backslash or the byte C9, gives .pcc. A dot counts only after
// the last separator, so PICS.D\LOGO is completed while LOGO. stays as it is.
TEST(IconFileNameCompletion, AppendsAnExtensionWhenTheNameHasNone) {
  struct Case {
    const char* name;
    const char* completed;
  };
  const Case cases[] = {
      {"LOGO", "LOGO.PCC"},
      {"logo", "logo.pcc"},
      {"logo.x", "logo.x"},
      {"A.B", "A.B"},
      {"PICS.D\\LOGO", "PICS.D\\LOGO.PCC"},
      {"PIC.D\\logo", "PIC.D\\logo.pcc"},
      {"LOGO1", "LOGO1.pcc"},
      {"pics/LOGO", "pics/LOGO.PCC"},
      {"a.b/c", "a.b/c.pcc"},
      {"LOGO.", "LOGO."},
      {"PICS\\", "PICS\\.pcc"},
      {"Z", "Z.PCC"},
      {"\xC9", "\xC9.pcc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(complete_icon_file_name(c.name), c.completed) << c.name;
  }
}

struct IconRun : FragmentRun {
  // The tests' picture names are relative, so the run's directory has to be the current one. As a
  // member, cwd is built after the base that holds dir and destroyed before it.
  ScopedChdir cwd{dir.path()};
  ItemState& item() { return state().item; }
};

TEST(IconSize, PictureSizeFromItsHeader) {
  struct Case {
    const char* name;
    std::string header;
    int16_t width_px, height_px;
    double width, height;
  };
  // 100 pixels of 640 give 100 * 2 / 640 = 0.3125. With Xmin 10 and Xmax 0 the unsigned 16-bit
  // difference is 65526, and the size is computed from that.
  const Case cases[] = {
      {"100 x 50 on 640 x 480", pcx_header(0, 0, 100, 50), 640, 480, 0.3125, 100.0 / 480.0},
      {"no pixel added to the difference", pcx_header(0, 0, 639, 479), 640, 480, 1.996875,
       479.0 * 2.0 / 480.0},
      {"corners away from the origin", pcx_header(20, 30, 120, 80), 640, 480, 0.3125,
       100.0 / 480.0},
      {"Xmax below Xmin wraps around", pcx_header(10, 0, 0, 50), 640, 480, 65526.0 * 2.0 / 640.0,
       100.0 / 480.0},
      {"Ymax below Ymin wraps around", pcx_header(0, 1, 100, 0), 640, 480, 0.3125,
       65535.0 * 2.0 / 480.0},
      {"a longer file: only the header is read", pcx_header(0, 0, 100, 50) + "pixels", 640, 350,
       0.3125, 100.0 / 350.0},
  };
  for (const Case& c : cases) {
    IconRun run;
    set_screen(run.state(), c.width_px, c.height_px);
    run.item().hierarchy.icon_file = "LOGO";
    run.item().hierarchy.item_name = "Logo";
    testing::write_file(run.dir.file("LOGO.PCC"), c.header);
    const IconSize size = testing::measure_item_icon(*run.ctx);
    EXPECT_FLOAT_EQ(size.width, static_cast<float>(c.width)) << c.name;
    EXPECT_FLOAT_EQ(size.height, static_cast<float>(c.height)) << c.name;
    EXPECT_EQ(run.item().hierarchy.icon_file, "LOGO.PCC") << c.name;
    EXPECT_EQ(run.item().hierarchy.item_name, "Logo") << c.name;
    EXPECT_FALSE(testing::file_exists(run.report_name())) << c.name;
  }
}

TEST(IconSize, TextButtonFromTheLabel) {
  struct Case {
    const char* name;
    int32_t viewable_number;
    const char* label;      // viewable item label
    const char* item_name;  // of the record that names the fields
    int16_t width_px, height_px;
    double width, height;
    const char* label_after;
  };
  // Five characters on 80 columns give (6 / 80 * 640 * 2 + 12) / 640 = 0.16875. The height is 3
  // divided by the text rows, 43.75 for 350 pixels. A viewable number of -1 selects the hierarchy
  // record just as 0 does, and an empty label still leaves the width of one character.
  const Case cases[] = {
      {"hierarchy item INTRO on 640 x 350", 0, "", "INTRO", 640, 350, 0.16875, 3.0 / 43.75,
       "INTRO"},
      {"viewable item labelled INTRO on 640 x 350", 3, "INTRO", "Longer name", 640, 350, 0.16875,
       3.0 / 43.75, "INTRO"},
      {"viewable item without label takes its name", 3, "", "INTRO", 640, 480,
       (6.0 / 80 * 640 * 2.0 + 12.0) / 640, 0.05, "INTRO"},
      {"empty label and name", 3, "", "", 640, 480, (1.0 / 80 * 640 * 2.0 + 12.0) / 640, 0.05, ""},
      {"800 x 600", -1, "", "Go", 800, 600, (3.0 / 100 * 800 * 2.0 + 12.0) / 800, 3.0 / 75.0, "Go"},
  };
  for (const Case& c : cases) {
    IconRun run;
    set_screen(run.state(), c.width_px, c.height_px);
    run.item().hierarchy.viewable_number = c.viewable_number;
    if (c.viewable_number > 0) {
      run.item().viewable.label = c.label;
      run.item().viewable.item_name = c.item_name;
      // Differs from the viewable fields, so using or changing the wrong record would show in the
      // width or in this name.
      run.item().hierarchy.item_name = "hierarchy name";
    } else {
      run.item().hierarchy.item_name = c.item_name;
    }
    const IconSize size = testing::measure_item_icon(*run.ctx);
    EXPECT_FLOAT_EQ(size.width, static_cast<float>(c.width)) << c.name;
    EXPECT_FLOAT_EQ(size.height, static_cast<float>(c.height)) << c.name;
    if (c.viewable_number > 0) {
      EXPECT_EQ(run.item().viewable.label, c.label_after) << c.name;
      EXPECT_EQ(run.item().hierarchy.item_name, "hierarchy name") << c.name;
    } else {
      EXPECT_EQ(run.item().hierarchy.item_name, c.label_after) << c.name;
    }
    EXPECT_FALSE(testing::file_exists(run.report_name())) << c.name;
    EXPECT_EQ(run.state().output.missing_icon_count, 0u) << c.name;
  }
}

TEST(IconSize, ViewableItemUsesItsOwnPicture) {
  IconRun run;
  run.item().hierarchy.viewable_number = 2;
  run.item().hierarchy.icon_file = "HIER";
  run.item().viewable.icon_file = "view";
  // The two pictures differ in size, so the result tells which was read: view.pcc gives 64 * 2 /
  // 640 = 0.2, while HIER.PCC would give 1.0.
  testing::write_file(run.dir.file("HIER.PCC"), pcx_header(0, 0, 320, 240));
  testing::write_file(run.dir.file("view.pcc"), pcx_header(0, 0, 64, 48));
  const IconSize size = testing::measure_item_icon(*run.ctx);
  EXPECT_FLOAT_EQ(size.width, 0.2f);
  EXPECT_FLOAT_EQ(size.height, 0.2f);
  EXPECT_EQ(run.item().viewable.icon_file, "view.pcc");
  EXPECT_EQ(run.item().hierarchy.icon_file, "HIER");
}

// A picture is found as DOS finds it, while the field keeps the name as completed.
TEST(IconSize, PictureFoundThroughTheDosNameLookup) {
  IconRun run;
  // The directory and file are lower case on disk, while the record holds capitals and a
  // backslash; a literal open would miss the picture on a case-sensitive file system.
  std::filesystem::create_directory(run.dir.file("pics"));
  testing::write_file(run.dir.file("pics/logo.pcc"), pcx_header(0, 0, 100, 50));
  run.item().hierarchy.icon_file = "PICS\\LOGO";
  const IconSize size = testing::measure_item_icon(*run.ctx);
  EXPECT_FLOAT_EQ(size.width, 0.3125f);
  EXPECT_EQ(run.item().hierarchy.icon_file, "PICS\\LOGO.PCC");
  EXPECT_FALSE(testing::file_exists(run.report_name()));
}

// A picture made by a standard tool: ppmtopcx puts the corners where every PCX picture has
// them (Xmax and Ymax are the last column and row, 99 and 49 for 100 x 50 pixels).
TEST(IconSize, HeaderOfARealPcxPicture) {
  IconRun run;
  const std::string picture = run.dir.file("red.pcc");
  const std::string command =
      "ppmmake rgb:ff/00/00 100 50 | ppmtopcx > '" + picture + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << "netpbm is needed: tools/setup.sh installs it";
  // The shell's status is that of the last command in the pipeline, so the size is checked as
  // well: a whole 128-byte header must be there.
  ASSERT_GE(testing::read_file(picture).size(), 128u);
  run.item().hierarchy.icon_file = "RED";
  const IconSize size = testing::measure_item_icon(*run.ctx);
  EXPECT_FLOAT_EQ(size.width, static_cast<float>(99 * 2.0 / 640));
  EXPECT_FLOAT_EQ(size.height, static_cast<float>(49 * 2.0 / 480));
  EXPECT_EQ(run.item().hierarchy.icon_file, "RED.PCC");
}

// A picture that cannot be opened, or that ends before its header does, is missing: it is
// reported, and the item becomes a text button; its field keeps the completed name.
TEST(IconSize, MissingAndShortPicturesAreTextButtons) {
  const std::string header = pcx_header(0, 0, 100, 50);
  // Runs from an empty file up to the whole header, and only the last length may succeed. A new
  // run for each length keeps the missing-icon count from adding up.
  for (size_t length = 0; length <= header.size(); ++length) {
    IconRun run;
    run.item().hierarchy.viewable_number = 12;
    run.item().viewable.icon_file = "logo";
    run.item().viewable.item_name = "INTRO";
    testing::write_file(run.dir.file("logo.pcc"), header.substr(0, length));
    const IconSize size = testing::measure_item_icon(*run.ctx);
    EXPECT_EQ(run.item().viewable.icon_file, "logo.pcc") << length;
    if (length < header.size()) {
      EXPECT_FLOAT_EQ(size.width, static_cast<float>((6.0 / 80 * 640 * 2.0 + 12.0) / 640))
          << length;
      EXPECT_FLOAT_EQ(size.height, 0.05f) << length;
      // The label started empty, so the text button fills it from the item name; when the picture
      // is readable it stays empty.
      EXPECT_EQ(run.item().viewable.label, "INTRO") << length;
      EXPECT_EQ(run.state().output.missing_icon_count, 1u) << length;
      EXPECT_TRUE(testing::file_exists(run.report_name())) << length;
    } else {
      EXPECT_FLOAT_EQ(size.width, 0.3125f) << length;
      EXPECT_EQ(run.item().viewable.label, "") << length;
      EXPECT_EQ(run.state().output.missing_icon_count, 0u) << length;
    }
  }

  // Here the name comes from the hierarchy record and no picture file is written at all, unlike
  // the short files above.
  IconRun run;
  run.item().hierarchy.icon_file = "NONE";
  run.item().hierarchy.item_name = "INTRO";
  const IconSize size = testing::measure_item_icon(*run.ctx);
  EXPECT_FLOAT_EQ(size.height, 0.05f);
  EXPECT_EQ(run.item().hierarchy.icon_file, "NONE.PCC");
  EXPECT_EQ(run.state().output.missing_icon_count, 1u);
}

}  // namespace
}  // namespace qz
