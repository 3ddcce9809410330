#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The hierarchy record of a .qzh file: 340 bytes, little-endian, fixed-width text fields.
namespace qz {

namespace hierarchy_layout {
inline constexpr size_t kSize = 340;
inline constexpr size_t kWbs = 0, kWbsWidth = 102;
inline constexpr size_t kViewableNumber = 102;
inline constexpr size_t kItemName = 106, kItemNameWidth = 41;
inline constexpr size_t kIconFile = 147, kIconFileWidth = 61;
inline constexpr size_t kHotKey = 208;
inline constexpr size_t kRectX1 = 210, kRectY1 = 212, kRectX2 = 214, kRectY2 = 216;
inline constexpr size_t kExtraText1 = 218, kExtraText2 = 279, kExtraTextWidth = 61;
}  // namespace hierarchy_layout

struct HierarchyRecord {
  std::string wbs;
  int32_t viewable_number = 0;
  std::string item_name;
  std::string icon_file;
  char hot_key = 0;
  int16_t rect_x1 = 0, rect_y1 = 0, rect_x2 = 0, rect_y2 = 0;
  std::string extra_text_1;
  std::string extra_text_2;
};

HierarchyRecord decode_hierarchy_record(const uint8_t* bytes);  // kSize bytes
// The same into a record that is there already: its text fields keep their room.
void decode_hierarchy_record_into(const uint8_t* bytes, HierarchyRecord& into);
void encode_hierarchy_record(const HierarchyRecord& rec, uint8_t* out);  // kSize bytes

// A record whose WBS code begins with '0' is deleted: it keeps its record number but is
// left out of the index.
inline bool is_deleted(const uint8_t* bytes) { return bytes[0] == '0'; }
inline bool is_deleted(const HierarchyRecord& rec) { return !rec.wbs.empty() && rec.wbs[0] == '0'; }

inline bool has_viewable_item(const HierarchyRecord& rec) { return rec.viewable_number > 0; }

// The generator places an item at its explicit rectangle when any edge is non-zero.
inline bool has_rectangle(const HierarchyRecord& rec) {
  return rec.rect_x1 != 0 || rec.rect_y1 != 0 || rec.rect_x2 != 0 || rec.rect_y2 != 0;
}

// The index builder gives the primary entry flag 0 only when an edge is above zero.
inline bool has_positive_rectangle(const HierarchyRecord& rec) {
  return rec.rect_x1 > 0 || rec.rect_y1 > 0 || rec.rect_x2 > 0 || rec.rect_y2 > 0;
}

}  // namespace qz
