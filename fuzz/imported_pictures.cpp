// Pictures an author brings to projectfile import: the input is a PNG, JPEG or PCX file (or
// anything else). A picture that decodes has three bytes a pixel within the pixel limit, a
// JPEG's Exif orientation is one of the eight, and the picture fitted within the screen and
// within an icon becomes a PCX file that decodes back to the same pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/projectfile/pcx_writer.h"
#include "tools/projectfile/picture_codec.h"
#include "tools/projectfile/picture_scaling.h"

using qz::fuzzing::check;
namespace pf = qz::projectfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of its own, so that a read past the input is seen by the sanitizer.
  const std::vector<uint8_t> bytes(data, data + size);
  const int orientation = pf::jpeg_orientation(bytes.data(), bytes.size());
  check(orientation >= 1 && orientation <= 8, "an orientation of the eight");
  pf::RgbPicture picture;
  std::string why;
  bool decoded = false;
  switch (pf::picture_format(bytes.data(), bytes.size())) {
    case pf::PictureFormat::kPng:
      decoded =
          pf::decode_png(bytes.data(), bytes.size(), pf::Colour{0x55, 0xFF, 0xFF}, picture, why);
      break;
    case pf::PictureFormat::kJpeg:
      decoded = pf::decode_jpeg(bytes.data(), bytes.size(), 640, 480, picture, why);
      break;
    case pf::PictureFormat::kPcx:
      decoded = pf::decode_pcx(bytes.data(), bytes.size(), picture, why);
      break;
    case pf::PictureFormat::kUnknown:
      return 0;
  }
  if (!decoded) {
    check(!why.empty(), "a picture that is not decoded says why");
    return 0;
  }
  check(picture.width > 0 && picture.height > 0, "a decoded picture has pixels");
  check(static_cast<uint64_t>(picture.width) * picture.height <= pf::kMaxDecodedPixels,
        "within the pixel limit");
  check(picture.rgb.size() == static_cast<size_t>(picture.width) * picture.height * 3,
        "three bytes a pixel");
  for (const pf::PictureSize box : {pf::PictureSize{640, 480}, pf::PictureSize{128, 96}}) {
    const pf::PictureSize fitted =
        pf::fitted_size(picture.width, picture.height, box.width, box.height);
    check(fitted.width >= 1 && fitted.width <= box.width && fitted.height >= 1 &&
              fitted.height <= box.height,
          "fitted within the box");
    const pf::RgbPicture scaled = pf::scale_picture(picture, fitted);
    check(scaled.width == fitted.width && scaled.height == fitted.height, "scaled to the size");
    const std::vector<uint8_t> pcx = pf::encode_pcx(scaled);
    pf::RgbPicture back;
    check(pf::decode_pcx(pcx.data(), pcx.size(), back, why), "the PCX written decodes");
    check(back.rgb == scaled.rgb, "to the same pixels");
  }
  return 0;
}
