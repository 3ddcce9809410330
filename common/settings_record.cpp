/*
 * Converts between the 18-byte settings record and the Settings struct, field by field at the
 * offsets of settings_layout, so both directions have to cover the same fields.
 */
#include "common/settings_record.h"

#include <cstring>

#include "common/little_endian.h"

namespace qz {

using namespace settings_layout;

Settings decode_settings(const uint8_t* bytes, size_t length) {
  // Zeroed first, so that a two-byte field cut in half keeps its low byte: 11 bytes with 0x80 at
  // offset 10 give a width of 128.
  uint8_t b[kSize] = {};
  std::memcpy(b, bytes, length < kSize ? length : kSize);
  Settings s;
  s.column_gap_tenths = static_cast<int8_t>(b[kColumnGapTenths]);
  for (size_t i = 0; i < kColourCount; ++i) s.colour[i] = static_cast<int8_t>(b[kColour1 + i]);
  s.viewable_picture_pages = static_cast<int8_t>(b[kViewablePicturePages]);
  s.screen_width_px = get_i16(b, kScreenWidthPx);
  s.screen_height_px = get_i16(b, kScreenHeightPx);
  s.row_gap_tenths = static_cast<int8_t>(b[kRowGapTenths]);
  return s;
}

void encode_settings(const Settings& s, uint8_t* out) {
  // Covers the offsets no field writes, whatever the caller's buffer held.
  std::memset(out, 0, kSize);
  out[kColumnGapTenths] = static_cast<uint8_t>(s.column_gap_tenths);
  for (size_t i = 0; i < kColourCount; ++i) out[kColour1 + i] = static_cast<uint8_t>(s.colour[i]);
  out[kViewablePicturePages] = static_cast<uint8_t>(s.viewable_picture_pages);
  put_i16(out, kScreenWidthPx, s.screen_width_px);
  put_i16(out, kScreenHeightPx, s.screen_height_px);
  out[kRowGapTenths] = static_cast<uint8_t>(s.row_gap_tenths);
}

}  // namespace qz
