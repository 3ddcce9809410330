#include "generator/icon_size.h"

#include "common/little_endian.h"
#include "generator/missing_icon_report.h"

namespace qz {
namespace {

// Only the picture's corners are used.
constexpr size_t kXmin = 4, kYmin = 6, kXmax = 8, kYmax = 10;

// A text button: wide enough for the label and a character more, plus 12 pixels; one and a
// half text rows high.
IconSize text_button_size(const RunSetup& setup, IconFields& fields) {
  if (fields.label.empty()) fields.label = fields.name;
  const double n = static_cast<double>(fields.label.size());
  const double width_px = setup.settings.screen_width_px;
  const double rows = text_lines(setup.geometry);
  IconSize size;
  size.width = static_cast<float>(((n + 1) / setup.geometry.text_columns * width_px * 2.0 + 12.0) /
                                  width_px);
  size.height = static_cast<float>(3.0 / rows);
  return size;
}

}  // namespace

bool read_icon_picture_header(FileSystem& fs, const std::string& picture,
                              uint8_t (&header)[kPictureHeaderSize]) {
  auto file = fs.open_read_regular(picture);
  return file && read_up_to(*file, header, kPictureHeaderSize) == kPictureHeaderSize;
}

IconFields icon_fields(ItemState& item) {
  if (item.hierarchy.viewable_number > 0) {
    return {item.viewable.icon_file, item.viewable.label, item.viewable.item_name};
  }
  return {item.hierarchy.icon_file, item.hierarchy.item_name, item.hierarchy.item_name};
}

IconSize measure_icon(const RunFiles& files, const RunSetup& setup, ItemState& item) {
  IconFields fields = icon_fields(item);
  if (fields.picture.empty()) return text_button_size(setup, fields);

  fields.picture = complete_icon_file_name(fields.picture);
  uint8_t header[kPictureHeaderSize] = {};
  if (!read_icon_picture_header(files.fs, fields.picture, header)) {
    record_missing_icon(files, item.hierarchy, fields.picture, fields.name);
    return text_button_size(setup, fields);
  }

  // The differences are unsigned 16-bit: a right edge left of the left edge wraps around.
  const uint16_t dx = static_cast<uint16_t>(get_u16(header, kXmax) - get_u16(header, kXmin));
  const uint16_t dy = static_cast<uint16_t>(get_u16(header, kYmax) - get_u16(header, kYmin));
  IconSize size;
  size.width = static_cast<float>(dx * 2.0 / setup.settings.screen_width_px);
  size.height = static_cast<float>(dy * 2.0 / setup.settings.screen_height_px);
  return size;
}

}  // namespace qz
