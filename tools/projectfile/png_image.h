#pragma once

#include <cstdint>
#include <vector>

#include "tools/projectfile/pcx_picture.h"

// Pictures for the page, as PNG files in memory (libpng).
namespace qz::projectfile {

// The PNG file of the picture; empty when it cannot be made.
std::vector<uint8_t> encode_png(const RgbPicture& picture);

// The same into `buffer`, compressed once: the buffer is made as large as the file can be
// (and kept so for the next picture); `size` is set to the file's size. False when the file
// cannot be made.
bool encode_png(const RgbPicture& picture, std::vector<uint8_t>& buffer, size_t& size);

}  // namespace qz::projectfile
