#include "tools/projectfile/pcx_picture.h"

#include <array>

#include "common/little_endian.h"

namespace qz::projectfile {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kManufacturer = 0, kEncoding = 2, kBitsPerPixel = 3;
constexpr size_t kXmin = 4, kYmin = 6, kXmax = 8, kYmax = 10;
constexpr size_t kHeaderPalette = 16, kPlanes = 65, kBytesPerLine = 66;
constexpr size_t kPalette256Size = 769;  // the byte 0x0C, then 256 RGB triples
constexpr uint8_t kPalette256Mark = 0x0C;
// The most bytes a picture's lines may unpack to: four planes of the largest picture, with
// lines padded to four times what its pixels need.
constexpr uint64_t kMaxPictureDataBytes = kMaxPicturePixels * 4 * 4;

// The 16 colours of the PC, for 16-colour pictures whose header palette is all black.
constexpr std::array<uint8_t, 48> kStandardPalette = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

bool fail(std::string& why, const char* reason) {
  why = reason;
  return false;
}

// The image data unpacked, plane line after plane line.
bool unpack(const uint8_t* data, size_t size, bool encoded, size_t total,
            std::vector<uint8_t>& out) {
  out.resize(total);
  if (!encoded) {
    if (size < total) return false;
    std::copy(data, data + total, out.begin());
    return true;
  }
  size_t at = 0, filled = 0;
  while (filled < total) {
    if (at >= size) return false;
    const uint8_t c = data[at++];
    size_t count = 1;
    uint8_t value = c;
    if ((c & 0xC0) == 0xC0) {
      if (at >= size) return false;
      count = c & 0x3Fu;
      value = data[at++];
    }
    // A run that reaches past the last line only fills what is left.
    for (size_t i = 0; i < count && filled < total; ++i) out[filled++] = value;
  }
  return true;
}

}  // namespace

bool pcx_size(const uint8_t* bytes, size_t size, PcxSize& out) {
  if (size < kHeaderSize || bytes[kManufacturer] != 0x0A) return false;
  const uint16_t xmin = get_u16(bytes, kXmin), xmax = get_u16(bytes, kXmax);
  const uint16_t ymin = get_u16(bytes, kYmin), ymax = get_u16(bytes, kYmax);
  if (xmax < xmin || ymax < ymin) return false;
  out.width = xmax - xmin + 1u;
  out.height = ymax - ymin + 1u;
  out.line_bytes = uint64_t{get_u16(bytes, kBytesPerLine)} * bytes[kPlanes] * out.height;
  return uint64_t{out.width} * out.height <= kMaxPicturePixels &&
         out.line_bytes <= kMaxPictureDataBytes;
}

namespace {

// What the pixels of a picture's lines are, once its header is checked.
struct LineForm {
  uint32_t width, height;
  unsigned bits, planes;
  size_t bytes_per_line;
  bool indexed256, true_colour;
};

// The picture's pixels from its unpacked lines: each pixel's colour from the planes, or its
// index (in one plane, or a bit of each plane) looked up in the palette.
void paint(const LineForm& form, const uint8_t* data, const uint8_t* palette, RgbPicture& picture) {
  const size_t line_bytes = form.bytes_per_line * form.planes;
  picture.width = form.width;
  picture.height = form.height;
  picture.rgb.assign(static_cast<size_t>(form.width) * form.height * 3, 0);
  for (uint32_t y = 0; y < form.height; ++y) {
    const uint8_t* line = data + y * line_bytes;
    uint8_t* out = picture.rgb.data() + static_cast<size_t>(y) * form.width * 3;
    for (uint32_t x = 0; x < form.width; ++x, out += 3) {
      if (form.true_colour) {
        for (size_t c = 0; c < 3; ++c) out[c] = line[c * form.bytes_per_line + x];
        continue;
      }
      unsigned index = 0;
      if (form.indexed256) {
        index = line[x];
      } else {
        for (unsigned p = 0; p < form.planes; ++p) {
          const size_t bit = static_cast<size_t>(x) * form.bits;
          const uint8_t byte = line[p * form.bytes_per_line + bit / 8];
          const unsigned value = (byte >> (8 - form.bits - bit % 8)) & ((1u << form.bits) - 1);
          index |= value << (p * form.bits);
        }
      }
      for (size_t c = 0; c < 3; ++c) out[c] = palette[index * 3 + c];
    }
  }
}

}  // namespace

bool decode_pcx(const uint8_t* bytes, size_t size, RgbPicture& picture, std::string& why) {
  std::vector<uint8_t> lines;
  return decode_pcx(bytes, size, picture, why, lines);
}

bool decode_pcx(const uint8_t* bytes, size_t size, RgbPicture& picture, std::string& why,
                std::vector<uint8_t>& data) {
  if (size < kHeaderSize || bytes[kManufacturer] != 0x0A) return fail(why, "not a PCX file");
  const uint8_t encoding = bytes[kEncoding];
  if (encoding > 1) return fail(why, "an encoding other than run-length");
  const unsigned bits = bytes[kBitsPerPixel];
  const unsigned planes = bytes[kPlanes];
  const uint16_t xmin = get_u16(bytes, kXmin), xmax = get_u16(bytes, kXmax);
  const uint16_t ymin = get_u16(bytes, kYmin), ymax = get_u16(bytes, kYmax);
  const size_t bytes_per_line = get_u16(bytes, kBytesPerLine);
  if (xmax < xmin || ymax < ymin) return fail(why, "a picture of no pixels");
  const uint32_t width = xmax - xmin + 1u, height = ymax - ymin + 1u;
  if (static_cast<uint64_t>(width) * height > kMaxPicturePixels) {
    return fail(why, "a picture too large");
  }

  const bool packed = planes == 1 && (bits == 1 || bits == 2 || bits == 4);
  const bool bit_planes = bits == 1 && planes >= 2 && planes <= 4;
  const bool indexed256 = bits == 8 && planes == 1;
  const bool true_colour = bits == 8 && (planes == 3 || planes == 4);
  if (!packed && !bit_planes && !indexed256 && !true_colour) {
    return fail(why, "a form of PCX picture it does not know");
  }
  if (bytes_per_line * 8 < static_cast<uint64_t>(width) * bits) {
    return fail(why, "lines too short for the picture's width");
  }

  const uint8_t* palette = bytes + kHeaderPalette;
  size_t data_end = size;
  if (indexed256) {
    if (size < kHeaderSize + kPalette256Size || bytes[size - kPalette256Size] != kPalette256Mark) {
      return fail(why, "no 256-colour palette at the end");
    }
    palette = bytes + size - kPalette256Size + 1;
    data_end = size - kPalette256Size;
  } else if (!true_colour) {
    bool black = true;
    for (size_t i = 0; i < 48; ++i) black = black && palette[i] == 0;
    if (bits * planes == 1 && std::equal(palette, palette + 3, palette + 3)) {
      static constexpr uint8_t kBlackWhite[48] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
      palette = kBlackWhite;
    } else if (black) {
      palette = kStandardPalette.data();
    }
  }

  // The header alone decides how many bytes the lines take (up to 64 KiB a plane line, 64 Ki
  // lines), so that size is checked before anything is set aside for it: lines padded far
  // beyond what the pixels need make a picture too large, and data that cannot unpack to
  // that many bytes (an encoded byte pair gives at most 63) stops short.
  const size_t line_bytes = bytes_per_line * planes;
  const uint64_t total = static_cast<uint64_t>(line_bytes) * height;
  if (total > kMaxPictureDataBytes) return fail(why, "a picture too large");
  const uint64_t available = data_end - kHeaderSize;
  if (total > (encoding == 1 ? available * 63 / 2 + 1 : available)) {
    return fail(why, "picture data that stops short");
  }
  if (!unpack(bytes + kHeaderSize, available, encoding == 1, total, data)) {
    return fail(why, "picture data that stops short");
  }

  paint({width, height, bits, planes, bytes_per_line, indexed256, true_colour}, data.data(),
        palette, picture);
  return true;
}

}  // namespace qz::projectfile
