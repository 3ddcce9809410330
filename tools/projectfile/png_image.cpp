#include "tools/projectfile/png_image.h"

#include <png.h>

namespace qz::projectfile {
namespace {

png_image image_of(const RgbPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool encode_png(const RgbPicture& picture, std::vector<uint8_t>& buffer, size_t& size) {
  png_image image = image_of(picture);
  // Written into room for the largest file the picture can give, so it is compressed once; a
  // zlib that needs more says how much, and the picture is written again into that.
  png_alloc_size_t room = PNG_IMAGE_PNG_SIZE_MAX(image);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (buffer.size() < room) buffer.resize(room);
    png_alloc_size_t written = buffer.size();
    if (png_image_write_to_memory(&image, buffer.data(), &written, 0, picture.rgb.data(), 0,
                                  nullptr)) {
      size = written;
      return true;
    }
    png_image_free(&image);
    if (written <= buffer.size()) break;  // a fault, not a lack of room
    room = written;
    image = image_of(picture);
  }
  size = 0;
  return false;
}

std::vector<uint8_t> encode_png(const RgbPicture& picture) {
  std::vector<uint8_t> png;
  size_t size = 0;
  if (!encode_png(picture, png, size)) return {};
  png.resize(size);
  return png;
}

}  // namespace qz::projectfile
