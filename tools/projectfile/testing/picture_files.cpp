/*
 * Makes small pictures with known colours and encodes them in memory, so tests can decode them and
 * compare single pixels. An RgbPicture holds three bytes a pixel, row after row without padding,
 * and the encoders rely on that layout. Both JPEG makers go through compress, which takes the
 * samples and an optional Exif block. A JPEG changes colours slightly, which is what the tolerance
 * of colour_near allows for.
 */
#include "tools/projectfile/testing/picture_files.h"

// clang-format off
#include <stdio.h>  // jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
// clang-format on

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/projectfile/pcx_writer.h"
#include "tools/projectfile/png_image.h"

namespace qz::projectfile::testing {
namespace {

// Stores red first: 0x336699 becomes the bytes 33, 66, 99. The top eight bits of the colour are
// dropped.
void put_colour(uint8_t* p, uint32_t colour) {
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
}

// libjpeg requires that error_exit does not return to it; a fault while making a test file ends
// the test program at once.
extern "C" void jpeg_test_fault(j_common_ptr) { std::abort(); }

// An APP1 block "Exif\0\0" with a TIFF header and one image directory of one entry: the
// orientation.
std::vector<uint8_t> exif_block(int orientation, bool big_endian) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
  const auto u16 = [&b, big_endian](unsigned v) {
    if (big_endian) {
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    } else {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  // The halves change places as well as the bytes within them: 8 is written 00 00 00 08 in
  // big-endian order and 08 00 00 00 in little-endian.
  const auto u32 = [&u16, big_endian](unsigned v) {
    if (big_endian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  b.push_back(big_endian ? 'M' : 'I');
  b.push_back(big_endian ? 'M' : 'I');
  u16(42);
  // Offsets count from the byte order letters, not from "Exif": two letters, two bytes for 42 and
  // four for this offset make 8.
  u32(8);       // the first directory right after the header
  u16(2);       // two entries
  u16(0x010F);  // the maker, an ASCII text kept elsewhere: read past
  u16(2);
  u32(4);
  u32(0);
  u16(0x0112);  // the orientation: SHORT, one value
  u16(3);
  u32(1);
  // A SHORT fills the first two bytes of the four-byte value field in either byte order.
  // Orientation 6 is 00 06 00 00 in big-endian; written with u32 it would land in the last two.
  u16(static_cast<unsigned>(orientation));
  u16(0);
  u32(0);  // no next directory
  return b;
}

// The samples must hold width * height * components bytes without padding between rows, and
// components must suit the colour space.
std::vector<uint8_t> compress(uint32_t width, uint32_t height, int components, J_COLOR_SPACE space,
                              const std::vector<uint8_t>& samples,
                              const std::vector<uint8_t>& app1) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // Sets every handler to its default, so our own error_exit goes in afterwards. The manager must
  // be in place before jpeg_create_compress, which can already report an error.
  info.err = jpeg_std_error(&errors);
  errors.error_exit = jpeg_test_fault;
  jpeg_create_compress(&info);
  // A null buffer of size 0 makes libjpeg allocate and grow the memory itself; it stays ours to
  // free.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
  // defaults would replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // libjpeg takes extra markers only between the start and the first row.
  if (!app1.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  }
  // jpeg_write_scanlines advances next_scanline. In an RGB picture 10 pixels wide, row 2 starts at
  // byte 2 * 10 * 3 = 60.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(
        samples.data() + static_cast<size_t>(info.next_scanline) * width * components)};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

}  // namespace

RgbPicture quarters(uint32_t width, uint32_t height, uint32_t top_left, uint32_t top_right,
                    uint32_t bottom_left, uint32_t bottom_right) {
  RgbPicture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // With an odd size the middle goes to the right and the bottom: of 5 columns, 0 and 1 are
      // left and 2 to 4 right.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const uint32_t c =
          bottom ? (right ? bottom_right : bottom_left) : (right ? top_right : top_left);
      put_colour(p.rgb.data() + (static_cast<size_t>(y) * width + x) * 3, c);
    }
  }
  return p;
}

// x and y must lie inside the picture.
uint32_t colour_at(const RgbPicture& picture, uint32_t x, uint32_t y) {
  const uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

bool colour_near(const RgbPicture& picture, uint32_t x, uint32_t y, uint32_t expected,
                 int tolerance) {
  const uint32_t got = colour_at(picture, x, y);
  // Compares blue, green and red on their own, so a large difference in one cannot be balanced by
  // the others. Red F0 against FE differs by 14 and fails a tolerance of 10.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::vector<uint8_t> png_file(const RgbPicture& picture) { return encode_png(picture); }

std::vector<uint8_t> png_file_with_alpha(const RgbPicture& picture, uint8_t alpha) {
  std::vector<uint8_t> rgba;
  for (size_t i = 0; i < picture.rgb.size(); i += 3) {
    rgba.insert(rgba.end(), picture.rgb.begin() + static_cast<long>(i),
                picture.rgb.begin() + static_cast<long>(i) + 3);
    rgba.push_back(alpha);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer the call only works out the size needed; the second call writes the file. The
  // row stride 0 means rows without padding.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("png_image_write_to_memory");
  }
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("png_image_write_to_memory");
  }
  png.resize(size);
  return png;
}

std::vector<uint8_t> jpeg_file(const RgbPicture& picture, int orientation, bool big_endian) {
  // Orientation 0 passes an empty block, and compress then writes no Exif marker at all.
  return compress(picture.width, picture.height, 3, JCS_RGB, picture.rgb,
                  orientation == 0 ? std::vector<uint8_t>() : exif_block(orientation, big_endian));
}

std::vector<uint8_t> cmyk_jpeg_file(uint32_t width, uint32_t height, const uint8_t ink[4]) {
  std::vector<uint8_t> samples;
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    samples.insert(samples.end(), ink, ink + 4);
  }
  return compress(width, height, 4, JCS_CMYK, samples, {});
}

std::vector<uint8_t> pcx_file(const RgbPicture& picture) { return encode_pcx(picture); }

std::string as_string(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace qz::projectfile::testing
