#pragma once

#include <cstddef>
#include <cstdint>

// The settings record of the .qzg file: 18 bytes, little-endian. Bytes 0, 2, 14, 16 and 17
// are not read by any program.
namespace qz {

namespace settings_layout {
inline constexpr size_t kSize = 18;
inline constexpr size_t kColumnGapTenths = 1;
inline constexpr size_t kColour1 = 3;  // colour_1 .. colour_6 at 3 .. 8
inline constexpr size_t kColourCount = 6;
inline constexpr size_t kViewablePicturePages = 9;
inline constexpr size_t kScreenWidthPx = 10;
inline constexpr size_t kScreenHeightPx = 12;
inline constexpr size_t kRowGapTenths = 15;
}  // namespace settings_layout

struct Settings {
  int8_t column_gap_tenths = 0;
  int8_t colour[settings_layout::kColourCount] = {};  // colour_1 .. colour_6
  int8_t viewable_picture_pages = 0;
  int16_t screen_width_px = 0;
  int16_t screen_height_px = 0;
  int8_t row_gap_tenths = 0;
};

// Decodes the first `length` bytes of a record; bytes beyond them count as 0, as a short
// settings file leaves the rest of the record 0.
Settings decode_settings(const uint8_t* bytes, size_t length);
// Writes the 18-byte record; the bytes no program reads are 0.
void encode_settings(const Settings& settings, uint8_t* out);

}  // namespace qz
