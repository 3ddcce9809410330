#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/projectfile/pcx_picture.h"

// Small picture files made in a test: PNG files written with libpng, JPEG files with
// libjpeg-turbo, PCX files with the project's own writer.
namespace qz::projectfile::testing {

// A picture of one colour for each quarter: top left, top right, bottom left, bottom right.
RgbPicture quarters(uint32_t width, uint32_t height, uint32_t top_left, uint32_t top_right,
                    uint32_t bottom_left, uint32_t bottom_right);

// The colour at a pixel as 0xRRGGBB.
uint32_t colour_at(const RgbPicture& picture, uint32_t x, uint32_t y);

// True when every channel of the colour at the pixel lies within `tolerance` of the expected.
bool colour_near(const RgbPicture& picture, uint32_t x, uint32_t y, uint32_t expected,
                 int tolerance);

std::vector<uint8_t> png_file(const RgbPicture& picture);
// A PNG file with an alpha channel: `alpha` for every pixel.
std::vector<uint8_t> png_file_with_alpha(const RgbPicture& picture, uint8_t alpha);
// A JPEG file (quality 95); with an orientation other than 0, an Exif block that gives it, in
// big-endian (Motorola) or little-endian (Intel) byte order.
std::vector<uint8_t> jpeg_file(const RgbPicture& picture, int orientation = 0,
                               bool big_endian = true);
// A JPEG file of four CMYK inks a pixel, kept inverted as Adobe's programs keep them.
std::vector<uint8_t> cmyk_jpeg_file(uint32_t width, uint32_t height, const uint8_t ink[4]);
std::vector<uint8_t> pcx_file(const RgbPicture& picture);

std::string as_string(const std::vector<uint8_t>& bytes);

}  // namespace qz::projectfile::testing
