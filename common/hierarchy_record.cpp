/*
 * Converts hierarchy records between their 340-byte file form and HierarchyRecord, with the fields
 * at the offsets of hierarchy_layout. Both decoders share one body, so a new field has to go into
 * decode_hierarchy_record_into and encode_hierarchy_record together. No lengths are checked: the
 * caller's buffer must hold kSize bytes.
 */
#include "hierarchy_record.h"

#include "little_endian.h"
#include "text_field.h"

namespace qz {

using namespace hierarchy_layout;

HierarchyRecord decode_hierarchy_record(const uint8_t* b) {
  HierarchyRecord r;
  decode_hierarchy_record_into(b, r);
  return r;
}

// Sets every field, so nothing of a record that `r` held before remains.
void decode_hierarchy_record_into(const uint8_t* b, HierarchyRecord& r) {
  assign_text(r.wbs, b, kWbs, kWbsWidth);
  r.viewable_number = get_i32(b, kViewableNumber);
  assign_text(r.item_name, b, kItemName, kItemNameWidth);
  assign_text(r.icon_file, b, kIconFile, kIconFileWidth);
  r.hot_key = static_cast<char>(b[kHotKey]);
  r.rect_x1 = get_i16(b, kRectX1);
  r.rect_y1 = get_i16(b, kRectY1);
  r.rect_x2 = get_i16(b, kRectX2);
  r.rect_y2 = get_i16(b, kRectY2);
  assign_text(r.extra_text_1, b, kExtraText1, kExtraTextWidth);
  assign_text(r.extra_text_2, b, kExtraText2, kExtraTextWidth);
}

void encode_hierarchy_record(const HierarchyRecord& r, uint8_t* b) {
  // Byte 209 belongs to no field; zeroing the whole record first gives it a fixed value whatever
  // `b` held before.
  for (size_t i = 0; i < kSize; ++i) b[i] = 0;
  put_text(b, kWbs, kWbsWidth, r.wbs);
  put_i32(b, kViewableNumber, r.viewable_number);
  put_text(b, kItemName, kItemNameWidth, r.item_name);
  put_text(b, kIconFile, kIconFileWidth, r.icon_file);
  b[kHotKey] = static_cast<uint8_t>(r.hot_key);
  put_i16(b, kRectX1, r.rect_x1);
  put_i16(b, kRectY1, r.rect_y1);
  put_i16(b, kRectX2, r.rect_x2);
  put_i16(b, kRectY2, r.rect_y2);
  put_text(b, kExtraText1, kExtraTextWidth, r.extra_text_1);
  put_text(b, kExtraText2, kExtraTextWidth, r.extra_text_2);
}

}  // namespace qz
