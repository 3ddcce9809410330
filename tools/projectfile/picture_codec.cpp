#include "tools/projectfile/picture_codec.h"

// clang-format off
#include <stdio.h>  // jpeglib.h needs FILE and size_t declared before it
#include <jpeglib.h>
// clang-format on

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qz::projectfile {
namespace {

bool fail(std::string& why, const std::string& reason) {
  why = reason;
  return false;
}

// libjpeg reports a fault by calling error_exit, which must not return: it jumps back to the
// decoder with the message kept.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

extern "C" void jpeg_fault(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

// Warnings about damaged data are not shown: a picture that decodes is taken as it decodes.
extern "C" void jpeg_quiet(j_common_ptr, int) {}

// The largest scale-down 1/denominator (8, 4, 2, 1) at which a width x height picture still
// covers what fitting it within the box leaves of it.
unsigned jpeg_denominator(uint32_t width, uint32_t height, uint32_t box_width,
                          uint32_t box_height) {
  if (box_width == 0 || box_height == 0) return 1;
  if (width <= box_width && height <= box_height) return 1;
  // The fitted size, rounded up: the scaled picture must not fall below it.
  const uint64_t fit_w = (static_cast<uint64_t>(box_height) * width + height - 1) / height;
  const uint64_t need_w = fit_w < box_width ? fit_w : box_width;
  const uint64_t need_h = need_w == box_width
                              ? (static_cast<uint64_t>(box_width) * height + width - 1) / width
                              : box_height;
  for (unsigned d = 8; d > 1; d /= 2) {
    if ((width + d - 1) / d >= need_w && (height + d - 1) / d >= need_h) return d;
  }
  return 1;
}

// The decoder's part that libjpeg may jump out of: nothing here has a destructor that a jump
// would skip (the picture's buffer belongs to the caller).
bool run_jpeg_decoder(const uint8_t* bytes, size_t size, uint32_t box_width, uint32_t box_height,
                      int orientation, RgbPicture& picture, std::vector<uint8_t>& row,
                      char* message) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fault;
  errors.manager.emit_message = jpeg_quiet;
  errors.message[0] = '\0';
  if (setjmp(errors.back) != 0) {
    std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // A picture that is turned upright afterwards is fitted with its sides swapped.
  const bool swapped = orientation >= 5 && orientation <= 8;
  info.scale_num = 1;
  info.scale_denom =
      jpeg_denominator(info.image_width, info.image_height, swapped ? box_height : box_width,
                       swapped ? box_width : box_height);
  jpeg_calc_output_dimensions(&info);
  if (static_cast<uint64_t>(info.output_width) * info.output_height > kMaxDecodedPixels) {
    std::snprintf(message, JMSG_LENGTH_MAX, "a picture too large (%ux%u)", info.output_width,
                  info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
  row.assign(static_cast<size_t>(info.output_width) * info.output_components, 0);
  while (info.output_scanline < info.output_height) {
    uint8_t* out =
        picture.rgb.data() + static_cast<size_t>(info.output_scanline) * picture.width * 3;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (!cmyk) {
      std::memcpy(out, row.data(), static_cast<size_t>(picture.width) * 3);
      continue;
    }
    // Adobe's CMYK JPEG files keep the inks inverted (0 is full ink): each colour is then the
    // value times the black's, over 255.
    const bool inverted = info.saw_Adobe_marker;
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint8_t* ink = row.data() + x * 4;
      const unsigned k = inverted ? ink[3] : 255u - ink[3];
      for (size_t c = 0; c < 3; ++c) {
        const unsigned v = inverted ? ink[c] : 255u - ink[c];
        out[x * 3 + c] = static_cast<uint8_t>((v * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

uint16_t exif_u16(const uint8_t* p, bool big_endian) {
  return big_endian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                    : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t exif_u32(const uint8_t* p, bool big_endian) {
  return big_endian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                    : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

// The orientation tag (0x0112) of the first image directory of an Exif block ("Exif\0\0" and
// a TIFF header), or 1.
int exif_orientation(const uint8_t* exif, size_t size) {
  if (size < 14 || std::memcmp(exif, "Exif\0\0", 6) != 0) return 1;
  const uint8_t* tiff = exif + 6;
  const size_t tiff_size = size - 6;
  bool big_endian;
  if (std::memcmp(tiff, "MM", 2) == 0) {
    big_endian = true;
  } else if (std::memcmp(tiff, "II", 2) == 0) {
    big_endian = false;
  } else {
    return 1;
  }
  if (exif_u16(tiff + 2, big_endian) != 42) return 1;
  const uint32_t directory = exif_u32(tiff + 4, big_endian);
  if (directory > tiff_size || tiff_size - directory < 2) return 1;
  const size_t count = exif_u16(tiff + directory, big_endian);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = directory + 2 + i * 12;
    if (at + 12 > tiff_size) break;
    if (exif_u16(tiff + at, big_endian) != 0x0112) continue;
    // A SHORT (type 3), one value, kept in the first two bytes of the value field.
    if (exif_u16(tiff + at + 2, big_endian) != 3) return 1;
    const int value = exif_u16(tiff + at + 8, big_endian);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace

PictureFormat picture_format(const uint8_t* bytes, size_t size) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0) return PictureFormat::kPng;
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return PictureFormat::kJpeg;
  }
  if (size >= 128 && bytes[0] == 0x0A) return PictureFormat::kPcx;
  return PictureFormat::kUnknown;
}

bool decode_png(const uint8_t* bytes, size_t size, Colour background, RgbPicture& picture,
                std::string& why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    const std::string message = image.message;
    png_image_free(&image);
    return fail(why, "not a PNG file it can read (" + message + ")");
  }
  if (static_cast<uint64_t>(image.width) * image.height > kMaxDecodedPixels) {
    const std::string what = std::to_string(image.width) + "x" + std::to_string(image.height);
    png_image_free(&image);
    return fail(why, "a picture too large (" + what + ")");
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  png_color under;
  under.red = background.red;
  under.green = background.green;
  under.blue = background.blue;
  if (!png_image_finish_read(&image, &under, rgb.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return fail(why, "PNG data it cannot read (" + message + ")");
  }
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb = std::move(rgb);
  png_image_free(&image);
  return true;
}

bool decode_jpeg(const uint8_t* bytes, size_t size, uint32_t box_width, uint32_t box_height,
                 RgbPicture& picture, std::string& why) {
  if (picture_format(bytes, size) != PictureFormat::kJpeg) return fail(why, "not a JPEG file");
  const int orientation = jpeg_orientation(bytes, size);
  RgbPicture decoded;
  std::vector<uint8_t> row;
  char message[JMSG_LENGTH_MAX] = {};
  if (!run_jpeg_decoder(bytes, size, box_width, box_height, orientation, decoded, row, message)) {
    return fail(why, std::string("JPEG data it cannot read (") + message + ")");
  }
  picture = orientation == 1 ? std::move(decoded) : upright(decoded, orientation);
  return true;
}

RgbPicture upright(const RgbPicture& picture, int orientation) {
  if (orientation < 2 || orientation > 8) return picture;
  const uint32_t w = picture.width, h = picture.height;
  const bool swapped = orientation >= 5;
  RgbPicture out;
  out.width = swapped ? h : w;
  out.height = swapped ? w : h;
  out.rgb.resize(picture.rgb.size());
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      const uint8_t* from = picture.rgb.data() + (static_cast<size_t>(sy) * w + sx) * 3;
      uint8_t* to = out.rgb.data() + (static_cast<size_t>(y) * out.width + x) * 3;
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return out;
}

int jpeg_orientation(const uint8_t* bytes, size_t size) {
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
  size_t at = 2;
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF) return 1;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill bytes before a marker
      ++at;
      continue;
    }
    // The pictures' data starts (SOS) or the file ends (EOI): no Exif block came before.
    if (marker == 0xDA || marker == 0xD9) return 1;
    const size_t length = static_cast<size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
    if (length < 2 || at + 2 + length > size) return 1;
    // The first APP1 segment that holds an Exif block tells; others (XMP) are passed by.
    if (marker == 0xE1 && length >= 8 && std::memcmp(bytes + at + 4, "Exif\0\0", 6) == 0) {
      return exif_orientation(bytes + at + 4, length - 2);
    }
    at += 2 + length;
  }
  return 1;
}

}  // namespace qz::projectfile
