/*
 * Checks encode_pcx from both ends: its output is unpacked plane line by plane line with a small
 * strict reader, then decoded with decode_pcx and compared with the source pixels. Pictures are
 * made by picture_of from a colour function, so a table of cases can aim at padding, long runs and
 * bytes that look like run bytes. Two further tests pin the exact size of a plain picture and the
 * empty result for input that is refused.
 */
#include "tools/projectfile/pcx_writer.h"

#include <gtest/gtest.h>

#include "common/little_endian.h"

namespace qz::projectfile {
namespace {

// Fills the pixels in the order encode_pcx reads them: row by row, three channels side by side. In
// a picture 3 wide, channel 2 of pixel (1, 1) lands at (1 * 3 + 1) * 3 + 2 = 14.
RgbPicture picture_of(uint32_t width, uint32_t height,
                      uint8_t (*colour)(uint32_t x, uint32_t y, uint32_t channel)) {
  RgbPicture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        p.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = colour(x, y, c);
      }
    }
  }
  return p;
}

// The plane lines of a run-length encoded file, each unpacked on its own: false when a run
// reaches over the end of a plane line or the data stops short.
bool unpack_plane_lines(const std::vector<uint8_t>& file, size_t bytes_per_line, size_t lines,
                        std::vector<std::vector<uint8_t>>& out) {
  size_t at = 128;
  for (size_t l = 0; l < lines; ++l) {
    std::vector<uint8_t> line;
    while (line.size() < bytes_per_line) {
      if (at >= file.size()) return false;
      size_t count = 1;
      uint8_t value = file[at++];
      // The same test the encoder makes: with both high bits set the byte is a count, and the
      // value follows it.
      if ((value & 0xC0) == 0xC0) {
        if (at >= file.size()) return false;
        count = value & 0x3Fu;
        value = file[at++];
      }
      // A run must fit in what is left of this line; a reader that simply went on would hide a run
      // crossing into the next plane.
      if (line.size() + count > bytes_per_line) return false;
      line.insert(line.end(), count, value);
    }
    out.push_back(std::move(line));
  }
  // Bytes left over after the last line are a failure too.
  return at == file.size();
}

struct Case {
  const char* what;
  uint32_t width, height;
  uint8_t (*colour)(uint32_t, uint32_t, uint32_t);
};

TEST(PcxWriter, DecodesBackToTheSamePixelsWithRunsInsideTheirPlaneLines) {
  // With 200 equal bytes a plane line becomes runs of 63, 63, 63 and 11.
  const Case cases[] = {
      {"one pixel", 1, 1, [](uint32_t, uint32_t, uint32_t c) { return uint8_t(40 * c + 1); }},
      {"an odd width gets a padding byte", 3, 2,
       [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 50 + y * 7 + c); }},
      {"runs longer than 63 are cut", 200, 3,
       [](uint32_t, uint32_t y, uint32_t c) { return uint8_t(y == 1 ? 0xC5 : 10 * c); }},
      {"single bytes with both high bits set", 9, 4,
       [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(0xC0 + (x + c) % 64); }},
      {"no two neighbours alike", 17, 5,
       [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 13 + y * 31 + c * 101); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbPicture p = picture_of(c.width, c.height, c.colour);
    const std::vector<uint8_t> file = encode_pcx(p);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[65], 3);
    // The generator and the page take the size from Xmin, Xmax, Ymin and Ymax.
    EXPECT_EQ(get_u16(file.data(), 4), 0);
    EXPECT_EQ(get_u16(file.data(), 6), 0);
    EXPECT_EQ(get_u16(file.data(), 8), c.width - 1);
    EXPECT_EQ(get_u16(file.data(), 10), c.height - 1);
    const size_t bytes_per_line = get_u16(file.data(), 66);
    EXPECT_EQ(bytes_per_line % 2, 0u);
    EXPECT_GE(bytes_per_line, c.width);
    EXPECT_LE(bytes_per_line, c.width + 1u);

    std::vector<std::vector<uint8_t>> lines;
    // Three plane lines a row, one for each colour.
    ASSERT_TRUE(unpack_plane_lines(file, bytes_per_line, c.height * 3u, lines));

    RgbPicture back;
    std::string why;
    ASSERT_TRUE(decode_pcx(file.data(), file.size(), back, why)) << why;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.rgb, p.rgb);
  }
}

// Neither 0x55 nor 0xAA has both high bits set, so the size depends on the run lengths alone.
TEST(PcxWriter, SameColourLinesTakeFewBytes) {
  const RgbPicture p = picture_of(
      640, 480, [](uint32_t, uint32_t, uint32_t c) { return uint8_t(c == 2 ? 0xAA : 0x55); });
  // 640 bytes a plane line are 11 runs (10 of 63 and one of 10): 22 bytes.
  EXPECT_EQ(encode_pcx(p).size(), 128u + 480u * 3u * 22u);
}

TEST(PcxWriter, RefusesPicturesThatNoHeaderCarries) {
  RgbPicture empty;
  EXPECT_TRUE(encode_pcx(empty).empty());
  RgbPicture wide;
  wide.width = kMaxPcxSide + 1;
  wide.height = 1;
  // The pixel count fits the size, so only the side of 65536 can be the reason for refusing.
  wide.rgb.resize(static_cast<size_t>(wide.width) * 3);
  EXPECT_TRUE(encode_pcx(wide).empty());
  RgbPicture short_pixels;
  short_pixels.width = 2;
  short_pixels.height = 2;
  // Three bytes where 2 x 2 pixels need 12.
  short_pixels.rgb.resize(3);
  EXPECT_TRUE(encode_pcx(short_pixels).empty());
}

}  // namespace
}  // namespace qz::projectfile
