#include "tools/projectfile/picture_scaling.h"

#include <gtest/gtest.h>

#include "tools/projectfile/testing/picture_files.h"

namespace qz::projectfile {
namespace {

using testing::colour_near;
using testing::quarters;

TEST(FittedSize, KeepsTheShapeAndNeverEnlarges) {
  struct Case {
    uint32_t width, height, box_width, box_height;
    PictureSize expected;
  };
  const Case cases[] = {
      {640, 480, 128, 96, {128, 96}},      // the same shape: the box
      {480, 640, 128, 96, {72, 96}},       // upright: the height meets the box
      {1000, 500, 128, 96, {128, 64}},     // wide: the width meets it
      {100, 50, 128, 96, {100, 50}},       // fits: kept
      {128, 96, 128, 96, {128, 96}},       // exactly the box
      {129, 96, 128, 96, {128, 95}},       // one pixel too wide: 95.25 rounds to 95
      {1000, 3, 128, 96, {128, 1}},        // a line: never less than a pixel
      {3, 1000, 128, 96, {1, 96}},         //
      {4000, 3000, 640, 480, {640, 480}},  // a camera's picture on the screen
      {3000, 4000, 640, 480, {360, 480}},  //
      {0, 10, 128, 96, {0, 0}},            // no pixels
      {10, 10, 0, 96, {0, 0}},             //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.box_width) + "x" + std::to_string(c.box_height));
    EXPECT_EQ(fitted_size(c.width, c.height, c.box_width, c.box_height), c.expected);
  }
}

TEST(ScalePicture, AveragesThePixelsEachNewPixelCovers) {
  const RgbPicture p = quarters(8, 8, 0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF);
  const RgbPicture half = scale_picture(p, {4, 4});
  ASSERT_EQ(half.width, 4u);
  ASSERT_EQ(half.height, 4u);
  EXPECT_TRUE(colour_near(half, 0, 0, 0xFF0000, 2));
  EXPECT_TRUE(colour_near(half, 3, 0, 0x0000FF, 2));
  EXPECT_TRUE(colour_near(half, 0, 3, 0x00FF00, 2));
  EXPECT_TRUE(colour_near(half, 3, 3, 0xFFFFFF, 2));

  // Black and white stripes one pixel wide become an even grey.
  RgbPicture stripes;
  stripes.width = 64;
  stripes.height = 2;
  for (uint32_t i = 0; i < 128; ++i) {
    const uint8_t v = i % 2 == 0 ? 0 : 255;
    stripes.rgb.insert(stripes.rgb.end(), {v, v, v});
  }
  const RgbPicture grey = scale_picture(stripes, {8, 1});
  ASSERT_EQ(grey.rgb.size(), 8u * 3);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_TRUE(colour_near(grey, x, 0, 0x808080, 4)) << x;
}

TEST(ScalePicture, GivesTheSameBytesEveryTime) {
  const RgbPicture p = quarters(300, 200, 0x123456, 0xABCDEF, 0x00FF7F, 0x7F00FF);
  const RgbPicture a = scale_picture(p, {128, 85});
  const RgbPicture b = scale_picture(p, {128, 85});
  EXPECT_EQ(a.rgb, b.rgb);
  EXPECT_EQ(scale_picture(p, {300, 200}).rgb, p.rgb);
  EXPECT_TRUE(scale_picture(p, {0, 10}).rgb.empty());
}

}  // namespace
}  // namespace qz::projectfile
