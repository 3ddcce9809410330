#include "tools/projectfile/pcx_writer.h"

#include "common/little_endian.h"

namespace qz::projectfile {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kVersion = 5;  // the version that carries 24-bit pictures
constexpr uint8_t kRunLength = 1;
constexpr uint8_t kPlanes = 3;
constexpr size_t kLongestRun = 63;  // the count of a run byte has six bits

// One plane line, run-length encoded: a run byte 0xC0 | count before a byte repeated, or before
// a single byte whose two highest bits are set (it would read as a run byte itself).
void append_encoded(const uint8_t* line, size_t size, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < size;) {
    size_t run = 1;
    while (i + run < size && run < kLongestRun && line[i + run] == line[i]) ++run;
    if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> encode_pcx(const RgbPicture& picture) {
  const uint32_t width = picture.width, height = picture.height;
  if (width == 0 || height == 0 || width > kMaxPcxSide || height > kMaxPcxSide ||
      picture.rgb.size() != static_cast<size_t>(width) * height * 3) {
    return {};
  }
  const size_t bytes_per_line = (width + 1) / 2 * 2;
  std::vector<uint8_t> out(kHeaderSize, 0);
  out[0] = kManufacturer;
  out[1] = kVersion;
  out[2] = kRunLength;
  out[3] = 8;  // bits a pixel in each plane
  put_u16(out.data(), 4, 0);
  put_u16(out.data(), 6, 0);
  put_u16(out.data(), 8, static_cast<uint16_t>(width - 1));
  put_u16(out.data(), 10, static_cast<uint16_t>(height - 1));
  put_u16(out.data(), 12, 72);  // dots per inch, as paint programs wrote them
  put_u16(out.data(), 14, 72);
  out[65] = kPlanes;
  put_u16(out.data(), 66, static_cast<uint16_t>(bytes_per_line));
  put_u16(out.data(), 68, 1);  // a colour picture
  std::vector<uint8_t> line(bytes_per_line, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = picture.rgb.data() + static_cast<size_t>(y) * width * 3;
    for (size_t plane = 0; plane < kPlanes; ++plane) {
      for (uint32_t x = 0; x < width; ++x) line[x] = row[x * 3 + plane];
      append_encoded(line.data(), line.size(), out);
    }
  }
  return out;
}

}  // namespace qz::projectfile
