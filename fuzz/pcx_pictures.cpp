// Pictures from outside, as projectfile build decodes them for the page: the input is a PCX
// file. A decoded picture must have the size its header gives and three bytes a pixel, within
// the pixel limit, and must become a PNG file.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/png_image.h"

using qz::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qz::projectfile::RgbPicture picture;
  std::string why;
  // A copy of its own, so that a read past the input is seen by the sanitizer.
  const std::vector<uint8_t> bytes(data, data + size);
  if (!qz::projectfile::decode_pcx(bytes.data(), bytes.size(), picture, why)) {
    check(!why.empty(), "a picture that is not decoded says why");
    return 0;
  }
  check(size >= 128, "a decoded picture has its header");
  const uint32_t width = (data[8] | data[9] << 8) - (data[4] | data[5] << 8) + 1u;
  const uint32_t height = (data[10] | data[11] << 8) - (data[6] | data[7] << 8) + 1u;
  check(picture.width == width && picture.height == height, "the size of the header");
  check(static_cast<uint64_t>(width) * height <= qz::projectfile::kMaxPicturePixels,
        "within the pixel limit");
  check(picture.rgb.size() == static_cast<size_t>(width) * height * 3, "three bytes a pixel");
  check(!qz::projectfile::encode_png(picture).empty(), "a decoded picture becomes a PNG file");
  return 0;
}
