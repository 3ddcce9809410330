/*
 * Converts a viewable item between its fixed-width bytes and a struct, and tells pictures from
 * documents by the pathname's ending. Decoding and encoding use the same offsets, so the two must
 * change together.
 */
#include "viewable_record.h"

#include "little_endian.h"
#include "text_field.h"

namespace qz {

using namespace viewable_layout;

ViewableRecord decode_viewable_record(const uint8_t* b) {
  ViewableRecord r;
  r.item_number = get_i32(b, kItemNumber);
  r.pathname = get_text(b, kPathname, kPathnameWidth);
  r.label = get_text(b, kLabel, kLabelWidth);
  r.icon_file = get_text(b, kIconFile, kIconFileWidth);
  r.item_name = get_text(b, kItemName, kItemNameWidth);
  r.hot_key = static_cast<char>(b[kHotKey]);
  r.extra_number_1 = get_i32(b, kExtraNumber1);
  r.extra_number_2 = get_i32(b, kExtraNumber2);
  r.extra_number_3 = get_i32(b, kExtraNumber3);
  r.flags = b[kFlags];
  return r;
}

void encode_viewable_record(const ViewableRecord& r, uint8_t* b) {
  // Clears the bytes that no field covers (209, 222 to 225 and 227), so the output never depends
  // on what the buffer held. Decoding ignores them, so their values do not survive a round trip.
  for (size_t i = 0; i < kSize; ++i) b[i] = 0;
  put_i32(b, kItemNumber, r.item_number);
  put_text(b, kPathname, kPathnameWidth, r.pathname);
  put_text(b, kLabel, kLabelWidth, r.label);
  put_text(b, kIconFile, kIconFileWidth, r.icon_file);
  put_text(b, kItemName, kItemNameWidth, r.item_name);
  b[kHotKey] = static_cast<uint8_t>(r.hot_key);
  put_i32(b, kExtraNumber1, r.extra_number_1);
  put_i32(b, kExtraNumber2, r.extra_number_2);
  put_i32(b, kExtraNumber3, r.extra_number_3);
  b[kFlags] = r.flags;
}

bool is_picture_pathname(const std::string& p) {
  // Without this check, size() - 4 would wrap around for shorter names.
  if (p.size() < 4) return false;
  std::string tail = p.substr(p.size() - 4);
  return tail == ".PCX" || tail == ".pcx";
}

bool is_picture_item(const ViewableRecord& item) {
  // A bare ".pcx" has size 4 and is refused here, though is_picture_pathname accepts it.
  return item.pathname.size() > 4 && is_picture_pathname(item.pathname);
}

}  // namespace qz
