/*
 * Works out the size a picture takes within a box and resamples pictures with pixman. fitted_size
 * is integer arithmetic alone and touches no pixels; its result can be handed to scale_picture as
 * the size wanted. There the three-byte pixels are spread into 32-bit words, composited through a
 * scaling filter into a second buffer of words, and packed into three bytes again. No state is
 * kept between calls.
 */
#include "tools/projectfile/picture_scaling.h"

#include <pixman.h>

#include <cstdlib>
#include <vector>

namespace qz::projectfile {
namespace {

// Pixels as pixman keeps them (x8r8g8b8: one 32-bit word each, the highest byte unused).
std::vector<uint32_t> to_words(const RgbPicture& picture) {
  std::vector<uint32_t> words(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < words.size(); ++i) {
    const uint8_t* p = picture.rgb.data() + i * 3;
    words[i] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  return words;
}

}  // namespace

PictureSize fitted_size(uint32_t width, uint32_t height, uint32_t box_width, uint32_t box_height) {
  if (width == 0 || height == 0 || box_width == 0 || box_height == 0) return {0, 0};
  if (width <= box_width && height <= box_height) return {width, height};
  // In 64 bits, as products such as w * box_height can exceed 32 bits.
  const uint64_t w = width, h = height;
  PictureSize size;
  if (w * box_height >= h * box_width) {  // as wide as the box, or wider: the width meets it
    size.width = box_width;
    // Adding half the divisor rounds to nearest: 480x640 in 128x96 takes the other branch, where
    // (2 * 480 * 96 + 640) / 1280 gives 72.
    size.height = static_cast<uint32_t>((2 * h * box_width + w) / (2 * w));
  } else {
    size.height = box_height;
    size.width = static_cast<uint32_t>((2 * w * box_height + h) / (2 * h));
  }
  // A very thin picture rounds to 0: 1000x3 in 128x96 gives (768 + 1000) / 2000 = 0, raised to 1
  // here.
  if (size.width == 0) size.width = 1;
  if (size.height == 0) size.height = 1;
  return size;
}

RgbPicture scale_picture(const RgbPicture& picture, PictureSize size) {
  if (size.width == 0 || size.height == 0 || picture.width == 0 || picture.height == 0) return {};
  if (size.width == picture.width && size.height == picture.height) return picture;
  std::vector<uint32_t> from = to_words(picture);
  std::vector<uint32_t> to(static_cast<size_t>(size.width) * size.height);
  // pixman works directly on the memory of from and to, so both vectors must outlive the images
  // and not be resized. The stride is in bytes, four per pixel, with no gap between rows.
  pixman_image_t* source = pixman_image_create_bits(
      PIXMAN_x8r8g8b8, static_cast<int>(picture.width), static_cast<int>(picture.height),
      from.data(), static_cast<int>(picture.width * 4));
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(size.width),
                                                    static_cast<int>(size.height), to.data(),
                                                    static_cast<int>(size.width * 4));
  RgbPicture out;
  if (source != nullptr && target != nullptr) {
    // The transform leads from target to source, hence old size over new: 8 pixels to 4 gives 2.0.
    const double scale_x = static_cast<double>(picture.width) / size.width;
    const double scale_y = static_cast<double>(picture.height) / size.height;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale_x),
                                pixman_double_to_fixed(scale_y));
    pixman_image_set_transform(source, &transform);
    // Each pixel a square (box), each new pixel the mean over the squares it covers (box):
    // smooth, no ringing, and the edges taken as they are (pad).
    int count = 0;
    // The filter widens with the reduction but never gets narrower than one source pixel, also
    // when a side is enlarged. The last two arguments give 2^4 = 16 subpixel positions on each
    // axis.
    pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scale_x > 1 ? scale_x : 1),
        pixman_double_to_fixed(scale_y > 1 ? scale_y : 1), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    if (filter != nullptr) {
      pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, count);
      // pixman_image_set_filter has made its own copy of the values.
      std::free(filter);
    } else {
      pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0,
                             static_cast<int>(size.width), static_cast<int>(size.height));
    out.width = size.width;
    out.height = size.height;
    out.rgb.resize(to.size() * 3);
    for (size_t i = 0; i < to.size(); ++i) {
      out.rgb[i * 3] = static_cast<uint8_t>(to[i] >> 16);
      out.rgb[i * 3 + 1] = static_cast<uint8_t>(to[i] >> 8);
      out.rgb[i * 3 + 2] = static_cast<uint8_t>(to[i]);
    }
  }
  // One image may exist without the other, and out is then still empty.
  if (source != nullptr) pixman_image_unref(source);
  if (target != nullptr) pixman_image_unref(target);
  return out;
}

}  // namespace qz::projectfile
