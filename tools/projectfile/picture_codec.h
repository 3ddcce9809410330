#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/projectfile/pcx_picture.h"

// Pictures an author brings, decoded to RGB pixels: PNG files through libpng, JPEG files
// through libjpeg-turbo. Which one a file is, is told by its first bytes, not by its name.
namespace qz::projectfile {

enum class PictureFormat { kPcx, kPng, kJpeg, kUnknown };

PictureFormat picture_format(const uint8_t* bytes, size_t size);

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
};

// Pictures of more pixels than this are not decoded (a JPEG counts as the size it is decoded
// at, see decode_jpeg).
inline constexpr uint64_t kMaxDecodedPixels = 64u << 20;

// Decodes a PNG file of any form (grey, palette, 16 bits a channel, interlaced); a picture
// with transparency is laid over `background`. False with `why` set when it cannot be decoded.
bool decode_png(const uint8_t* bytes, size_t size, Colour background, RgbPicture& picture,
                std::string& why);

// Decodes a JPEG file (colour, grey or CMYK), turned upright as its Exif orientation says. A
// picture that is to be fitted within box_width x box_height and is many times larger is
// decoded at 1/2, 1/4 or 1/8 of its size (as large as still covers the box, never smaller),
// which the JPEG data allows at little cost. 0 for either side: decoded at its full size.
bool decode_jpeg(const uint8_t* bytes, size_t size, uint32_t box_width, uint32_t box_height,
                 RgbPicture& picture, std::string& why);

// The picture turned as an Exif orientation value says (1 upright, 2 mirrored, 3 turned
// half round, 4 mirrored upside down, 5 to 8 the same with rows and columns swapped: 6 is a
// quarter turn clockwise, 8 one counter-clockwise); any other value leaves it as it is.
RgbPicture upright(const RgbPicture& picture, int orientation);

// The Exif orientation a JPEG file's APP1 segment gives, or 1 when it gives none.
int jpeg_orientation(const uint8_t* bytes, size_t size);

}  // namespace qz::projectfile
