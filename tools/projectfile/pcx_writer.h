#pragma once

#include <cstdint>
#include <vector>

#include "tools/projectfile/pcx_picture.h"

// Writes pictures as PC Paintbrush (PCX) files, the form the generator reads the sizes of icon
// pictures from and the page shows: version 5, run-length encoded, 24 bits a pixel in three
// planes of 8 bits (red, green, blue), so every colour is kept as it is. Each line holds an
// even number of bytes a plane, as the format asks; a run never goes on from one plane line to
// the next, so that every reader of the format can read it.
namespace qz::projectfile {

// The largest width and height a PCX header can carry.
inline constexpr uint32_t kMaxPcxSide = 65535;

// The PCX file of the picture; empty when the picture has no pixels or a side larger than
// kMaxPcxSide.
std::vector<uint8_t> encode_pcx(const RgbPicture& picture);

}  // namespace qz::projectfile
