#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The viewable item record of a .qzv file: 228 bytes, little-endian, fixed-width text fields.
// Viewable item n (1, 2, ...) lies at byte (n - 1) * 228.
namespace qz {

namespace viewable_layout {
inline constexpr size_t kSize = 228;
inline constexpr size_t kItemNumber = 0;
inline constexpr size_t kPathname = 4, kPathnameWidth = 61;
inline constexpr size_t kLabel = 65, kLabelWidth = 41;
inline constexpr size_t kIconFile = 106, kIconFileWidth = 61;
inline constexpr size_t kItemName = 167, kItemNameWidth = 41;
inline constexpr size_t kHotKey = 208;
inline constexpr size_t kExtraNumber1 = 210, kExtraNumber2 = 214, kExtraNumber3 = 218;
inline constexpr size_t kFlags = 226;
}  // namespace viewable_layout

// Flag bit that marks a damaged viewable item record.
inline constexpr uint8_t kViewableDamagedFlag = 0x40;

struct ViewableRecord {
  int32_t item_number = 0;
  std::string pathname;
  std::string label;
  std::string icon_file;
  std::string item_name;
  char hot_key = 0;
  int32_t extra_number_1 = 0, extra_number_2 = 0, extra_number_3 = 0;
  uint8_t flags = 0;
};

ViewableRecord decode_viewable_record(const uint8_t* bytes);           // kSize bytes
void encode_viewable_record(const ViewableRecord& rec, uint8_t* out);  // kSize bytes

// A pathname whose last four characters are exactly ".PCX" or ".pcx" shows a picture;
// any other shows a document.
bool is_picture_pathname(const std::string& pathname);

// A viewable item that the generator shows as a picture: its pathname ends in ".PCX" or ".pcx"
// behind at least one other character.
bool is_picture_item(const ViewableRecord& item);

}  // namespace qz
