#pragma once

#include <cstdint>
#include <vector>

#include "tools/projectfile/pcx_picture.h"

// Pictures for the page, as PNG files in memory (libpng).
namespace qz::projectfile {

// The PNG file of the picture; empty when it cannot be made.
std::vector<uint8_t> encode_png(const RgbPicture& picture);

}  // namespace qz::projectfile
