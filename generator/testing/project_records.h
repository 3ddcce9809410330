#pragma once

// Builders of the files of small test projects, shared by the unit tests, the end-to-end tests
// and the fuzz targets: hierarchy and viewable item records made from the few fields a test
// names, the bytes of their files, and the header of a PCX icon picture.
#include <cstdint>
#include <string>
#include <vector>

#include "common/hierarchy_record.h"
#include "common/little_endian.h"
#include "common/viewable_record.h"

namespace qz::testing {

// A 128-byte PCX header with the picture's corners.
inline std::string pcx_header(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax) {
  std::string bytes(128, '\0');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  p[0] = 10;
  put_u16(p, 4, xmin);
  put_u16(p, 6, ymin);
  put_u16(p, 8, xmax);
  put_u16(p, 10, ymax);
  return bytes;
}

// A PCX header of a picture w x h pixels.
inline std::string pcx_header(uint16_t w, uint16_t h) { return pcx_header(0, 0, w, h); }

inline HierarchyRecord hierarchy_record(const std::string& wbs, const std::string& name,
                                        int32_t viewable_number, const std::string& icon = "",
                                        int16_t rect_x1 = 0) {
  HierarchyRecord r;
  r.wbs = wbs;
  r.item_name = name;
  r.viewable_number = viewable_number;
  r.icon_file = icon;
  r.rect_x1 = rect_x1;
  return r;
}

inline ViewableRecord viewable_record(int32_t item_number, const std::string& pathname,
                                      const std::string& label, const std::string& item_name,
                                      const std::string& icon = "", uint8_t flags = 0) {
  ViewableRecord v;
  v.item_number = item_number;
  v.pathname = pathname;
  v.label = label;
  v.item_name = item_name;
  v.icon_file = icon;
  v.flags = flags;
  return v;
}

// The bytes of a file of fixed-size records, the records in their order.
template <size_t kSize, class Record>
std::string encoded_records(const std::vector<Record>& records,
                            void (*encode)(const Record&, uint8_t*)) {
  std::string bytes;
  for (const Record& r : records) {
    uint8_t buf[kSize];
    encode(r, buf);
    bytes.append(reinterpret_cast<const char*>(buf), kSize);
  }
  return bytes;
}

// The bytes of a hierarchy file or a viewable item file holding the records, in their order.
inline std::string record_file_bytes(const std::vector<HierarchyRecord>& records) {
  return encoded_records<hierarchy_layout::kSize>(records, encode_hierarchy_record);
}
inline std::string record_file_bytes(const std::vector<ViewableRecord>& records) {
  return encoded_records<viewable_layout::kSize>(records, encode_viewable_record);
}

}  // namespace qz::testing
