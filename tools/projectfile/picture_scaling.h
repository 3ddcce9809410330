#pragma once

#include <cstdint>

#include "tools/projectfile/pcx_picture.h"

// Pictures made smaller, for the screen and for icons: the size a picture takes within a box,
// and the picture scaled to it (pixman's separable convolution, each new pixel the weighted
// mean of the pixels it covers).
namespace qz::projectfile {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size of a width x height picture fitted within the box, keeping its shape (the side that
// meets the box is the box's, the other rounded to the nearest pixel, at least 1). A picture
// that fits already keeps its size: nothing is made larger.
PictureSize fitted_size(uint32_t width, uint32_t height, uint32_t box_width, uint32_t box_height);

// The picture scaled to the size; the picture itself when it has that size already. An empty
// picture when the size has no pixels.
RgbPicture scale_picture(const RgbPicture& picture, PictureSize size);

}  // namespace qz::projectfile
