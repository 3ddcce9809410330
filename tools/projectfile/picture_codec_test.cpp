/*
 * Checks picture recognition, decoding and turning by a round trip: a small picture with a
 * different colour in each quarter is encoded in memory by the testing helpers, decoded again and
 * compared. PNG results must match byte for byte, while JPEG results are sampled at points with a
 * tolerance, because JPEG is lossy. Four distinct corner colours make a swapped side or a wrong
 * turn visible. Refusals are checked through the returned false and, in places, a word in the
 * reason. The tests share just the colour constants, so they can run in any order.
 */
#include "tools/projectfile/picture_codec.h"

#include <gtest/gtest.h>

#include "tools/projectfile/testing/picture_files.h"

namespace qz::projectfile {
namespace {

using testing::colour_near;
using testing::quarters;

// Packed as 0xRRGGBB, the form colour_near compares with: Colour{0x55, 0xFF, 0xFF} is 0x55FFFF
// below.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(PictureFormat, IsToldByTheFirstBytes) {
  const RgbPicture p = quarters(4, 4, kRed, kGreen, kBlue, kWhite);
  const std::vector<uint8_t> png = testing::png_file(p), jpeg = testing::jpeg_file(p),
                             pcx = testing::pcx_file(p);
  EXPECT_EQ(picture_format(png.data(), png.size()), PictureFormat::kPng);
  EXPECT_EQ(picture_format(jpeg.data(), jpeg.size()), PictureFormat::kJpeg);
  EXPECT_EQ(picture_format(pcx.data(), pcx.size()), PictureFormat::kPcx);
  const std::string text = "a text file, not a picture, long enough to be anything at all";
  EXPECT_EQ(picture_format(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            PictureFormat::kUnknown);
  // Four bytes are fewer than the eight of the PNG signature, so a correct beginning is not
  // enough.
  EXPECT_EQ(picture_format(png.data(), 4), PictureFormat::kUnknown);
}

TEST(DecodePng, GivesThePixelsAndLaysTransparencyOverTheBackground) {
  const RgbPicture p = quarters(6, 4, kRed, kGreen, kBlue, kWhite);
  RgbPicture back;
  std::string why;
  const std::vector<uint8_t> png = testing::png_file(p);
  ASSERT_TRUE(decode_png(png.data(), png.size(), Colour{}, back, why)) << why;
  EXPECT_EQ(back.width, 6u);
  EXPECT_EQ(back.height, 4u);
  EXPECT_EQ(back.rgb, p.rgb);

  const Colour cyan{0x55, 0xFF, 0xFF};
  const std::vector<uint8_t> clear = testing::png_file_with_alpha(p, 0);
  // With alpha 0 nothing of the picture may show, so the tolerance is 0: the background must come
  // through exactly. With alpha 255, further down, the same background must leave no trace.
  ASSERT_TRUE(decode_png(clear.data(), clear.size(), cyan, back, why)) << why;
  EXPECT_TRUE(colour_near(back, 0, 0, 0x55FFFF, 0));
  EXPECT_TRUE(colour_near(back, 5, 3, 0x55FFFF, 0));
  const std::vector<uint8_t> opaque = testing::png_file_with_alpha(p, 255);
  ASSERT_TRUE(decode_png(opaque.data(), opaque.size(), cyan, back, why)) << why;
  EXPECT_EQ(back.rgb, p.rgb);
}

TEST(DecodePng, RefusesDataThatStopsShortOrIsNoPng) {
  const std::vector<uint8_t> png = testing::png_file(quarters(40, 40, kRed, kGreen, kBlue, kWhite));
  RgbPicture back;
  std::string why;
  EXPECT_FALSE(decode_png(png.data(), png.size() / 2, Colour{}, back, why));
  // Both libpng failure paths in decode_png put "PNG" in the reason, so this holds whichever call
  // notices the cut.
  EXPECT_NE(why.find("PNG"), std::string::npos) << why;
  const uint8_t junk[16] = {1, 2, 3};
  EXPECT_FALSE(decode_png(junk, sizeof junk, Colour{}, back, why));
}

TEST(DecodeJpeg, GivesTheColoursWithinWhatJpegKeeps) {
  const RgbPicture p = quarters(64, 48, kRed, kGreen, kBlue, kWhite);
  const std::vector<uint8_t> jpeg = testing::jpeg_file(p);
  RgbPicture back;
  std::string why;
  ASSERT_TRUE(decode_jpeg(jpeg.data(), jpeg.size(), 0, 0, back, why)) << why;
  EXPECT_EQ(back.width, 64u);
  EXPECT_EQ(back.height, 48u);
  // The sampled points lie well away from the middle lines, where JPEG compression blends
  // neighbouring colours.
  EXPECT_TRUE(colour_near(back, 8, 8, kRed, 12));
  EXPECT_TRUE(colour_near(back, 56, 8, kGreen, 12));
  EXPECT_TRUE(colour_near(back, 8, 40, kBlue, 12));
  EXPECT_TRUE(colour_near(back, 56, 40, kWhite, 12));
}

TEST(DecodeJpeg, TurnsThePictureUprightAsItsExifSays) {
  const RgbPicture p = quarters(64, 32, kRed, kGreen, kBlue, kWhite);
  struct Case {
    int orientation;
    bool big_endian;
    uint32_t width, height;
    uint32_t top_left, bottom_right;
  };
  // Orientation 6 takes output (x, y) from source (y, h - 1 - x): the top left comes from (0, 31),
  // which is blue, and the bottom right (31, 63) from (63, 0), which is green. It appears in both
  // byte orders because the Exif reader picks its order from the block's "MM" or "II".
  const Case cases[] = {
      {1, true, 64, 32, kRed, kWhite},  {3, false, 64, 32, kWhite, kRed},
      {6, true, 32, 64, kBlue, kGreen}, {6, false, 32, 64, kBlue, kGreen},
      {8, true, 32, 64, kGreen, kBlue}, {2, true, 64, 32, kGreen, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) +
                 (c.big_endian ? " big-endian" : " little-endian"));
    const std::vector<uint8_t> jpeg = testing::jpeg_file(p, c.orientation, c.big_endian);
    EXPECT_EQ(jpeg_orientation(jpeg.data(), jpeg.size()), c.orientation);
    RgbPicture back;
    std::string why;
    // ASSERT rather than EXPECT: after a failed decode the picture is still empty, and back.width
    // - 5 would wrap round as an unsigned value.
    ASSERT_TRUE(decode_jpeg(jpeg.data(), jpeg.size(), 0, 0, back, why)) << why;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(colour_near(back, 4, 4, c.top_left, 12));
    EXPECT_TRUE(colour_near(back, back.width - 5, back.height - 5, c.bottom_right, 12));
  }
}

TEST(DecodeJpeg, DecodesALargePictureAtAFractionThatStillCoversTheBox) {
  // Both sides divide evenly by 8, 4 and 2, so the expected sizes involve no rounding.
  const RgbPicture p = quarters(1280, 960, kRed, kGreen, kBlue, kWhite);
  struct Case {
    const char* what;
    uint32_t box_width, box_height;
    int orientation;
    uint32_t width, height;
  };
  // For 161x121 the fitted size is 161x121, and an eighth gives 160x120, too small, so a quarter
  // is taken: 320x240. For 1000x120 the height limits the fit to 160x120, which an eighth covers
  // exactly. Orientation 0 is outside 1 to 8 and counts as upright.
  const Case cases[] = {
      {"no box: full size", 0, 0, 0, 1280, 960},
      {"an eighth covers 160x120 exactly", 160, 120, 0, 160, 120},
      {"an eighth would fall below 161x121: a quarter", 161, 121, 0, 320, 240},
      {"fitting within 640x480 needs half", 640, 480, 0, 640, 480},
      {"the box is the picture's own size: full size", 1280, 960, 0, 1280, 960},
      {"a narrow box: the height decides", 1000, 120, 0, 160, 120},
      {"turned a quarter: the box is taken with its sides swapped", 120, 160, 6, 120, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> jpeg = testing::jpeg_file(p, c.orientation);
    RgbPicture back;
    std::string why;
    ASSERT_TRUE(decode_jpeg(jpeg.data(), jpeg.size(), c.box_width, c.box_height, back, why)) << why;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
  }
}

TEST(DecodeJpeg, TakesCmykInksAsAdobeKeepsThem) {
  // Inverted: 255 is no ink. Full magenta and yellow, no cyan, no black: red.
  const uint8_t red_inks[4] = {255, 0, 0, 255};
  // With the Adobe marker seen, k is 255 and the inks give 255, 0, 0. Read as not inverted, k
  // would be 0 and the picture black.
  const std::vector<uint8_t> jpeg = testing::cmyk_jpeg_file(16, 16, red_inks);
  RgbPicture back;
  std::string why;
  ASSERT_TRUE(decode_jpeg(jpeg.data(), jpeg.size(), 0, 0, back, why)) << why;
  EXPECT_TRUE(colour_near(back, 8, 8, kRed, 12));
}

TEST(DecodeJpeg, RefusesWhatIsNoJpeg) {
  RgbPicture back;
  std::string why;
  // The first three bytes pass the signature check, so the refusal has to come from libjpeg
  // through its error jump: the frame header's length of 3 leaves a single byte of content.
  const uint8_t broken[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x01, 0xFF, 0xD9};
  EXPECT_FALSE(decode_jpeg(broken, sizeof broken, 0, 0, back, why));
  EXPECT_NE(why.find("JPEG"), std::string::npos) << why;
  const std::vector<uint8_t> png = testing::png_file(quarters(4, 4, kRed, kRed, kRed, kRed));
  // Refused by its signature, before libjpeg is called.
  EXPECT_FALSE(decode_jpeg(png.data(), png.size(), 0, 0, back, why));
}

TEST(JpegOrientation, IsOneWithoutAnExifBlockOrWithADamagedOne) {
  const RgbPicture p = quarters(8, 8, kRed, kGreen, kBlue, kWhite);
  std::vector<uint8_t> jpeg = testing::jpeg_file(p);
  EXPECT_EQ(jpeg_orientation(jpeg.data(), jpeg.size()), 1);
  jpeg = testing::jpeg_file(p, 6);
  // The Exif block cut off in the middle of its directory.
  EXPECT_EQ(jpeg_orientation(jpeg.data(), 30), 1);
  const uint8_t tiny[] = {0xFF, 0xD8};
  EXPECT_EQ(jpeg_orientation(tiny, sizeof tiny), 1);
}

TEST(Upright, MovesEveryPixelWhereItsOrientationPutsIt) {
  // Pixels 1 to 6 in a 3 x 2 picture:  1 2 3
  //                                     4 5 6
  RgbPicture p;
  p.width = 3;
  p.height = 2;
  // Each pixel repeats its number in all three channels, so reading every third byte later gives
  // the pixel order.
  for (uint8_t v = 1; v <= 6; ++v) p.rgb.insert(p.rgb.end(), {v, v, v});
  struct Case {
    int orientation;
    uint32_t width;
    std::vector<uint8_t> order;
  };
  // For orientation 6 the first output row takes source column 0 from the bottom up: 4, 1. Value 9
  // is out of range and returns the picture unchanged.
  const Case cases[] = {
      {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}},
      {4, 3, {4, 5, 6, 1, 2, 3}}, {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}},
      {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}}, {9, 3, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    const RgbPicture turned = upright(p, c.orientation);
    EXPECT_EQ(turned.width, c.width);
    EXPECT_EQ(turned.width * turned.height, 6u);
    std::vector<uint8_t> order;
    for (size_t i = 0; i < turned.rgb.size(); i += 3) order.push_back(turned.rgb[i]);
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
}  // namespace qz::projectfile
