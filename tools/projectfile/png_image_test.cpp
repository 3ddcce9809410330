#include "tools/projectfile/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

namespace qz::projectfile {
namespace {

RgbPicture picture_of(uint32_t width, uint32_t height, uint32_t seed) {
  RgbPicture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(size_t{width} * height * 3);
  // Noise, which hardly compresses, and runs, which do.
  uint32_t x = seed;
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    x = x * 1103515245u + 12345u;
    p.rgb[i] = i % 900 < 450 ? static_cast<uint8_t>(x >> 24) : static_cast<uint8_t>(seed);
  }
  return p;
}

// The PNG file's pixels, read back with libpng.
RgbPicture read_back(const uint8_t* png, size_t size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbPicture p;
  if (!png_image_begin_read_from_memory(&image, png, size)) return p;
  image.format = PNG_FORMAT_RGB;
  p.width = image.width;
  p.height = image.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) p.rgb.clear();
  return p;
}

// One buffer for pictures large and small, in turn: each file is whole and gives back its
// picture, and is the file encode_png makes of the picture alone.
TEST(PngImage, EachPictureIsWrittenWholeIntoTheBufferKeptForAll) {
  std::vector<uint8_t> buffer;
  for (const auto& [w, h] : {std::pair{300u, 200u}, {1u, 1u}, {64u, 3u}, {301u, 199u}}) {
    const RgbPicture picture = picture_of(w, h, w + h);
    size_t size = 0;
    ASSERT_TRUE(encode_png(picture, buffer, size)) << w << "x" << h;
    ASSERT_LE(size, buffer.size());
    const RgbPicture back = read_back(buffer.data(), size);
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_TRUE(back.rgb == picture.rgb) << w << "x" << h;
    EXPECT_TRUE(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(size)) ==
                encode_png(picture))
        << w << "x" << h;
  }
}

}  // namespace
}  // namespace qz::projectfile
