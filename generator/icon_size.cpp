#include "generator/icon_size.h"

#include "common/little_endian.h"
#include "generator/missing_icon_report.h"

namespace qz {
namespace {

// The PC Paintbrush header at the start of a picture file; only the picture's corners are
// used.
constexpr size_t kPictureHeaderSize = 128;
constexpr size_t kXmin = 4, kYmin = 6, kXmax = 8, kYmax = 10;

// Reads the picture header; false when the file holds fewer bytes than the header.
bool read_picture_header(ReadFile& file, uint8_t* header) {
  return read_up_to(file, header, kPictureHeaderSize) == kPictureHeaderSize;
}

// A text button: wide enough for the label and a character more, plus 12 pixels; one and a
// half text rows high.
IconSize text_button_size(const GenerationState& state, IconFields& fields) {
  if (fields.label.empty()) fields.label = fields.name;
  const double n = static_cast<double>(fields.label.size());
  const double width_px = state.settings.screen_width_px;
  const double rows = text_lines(state.geometry);
  IconSize size;
  size.width = static_cast<float>(((n + 1) / state.geometry.text_columns * width_px * 2.0 + 12.0) /
                                  width_px);
  size.height = static_cast<float>(3.0 / rows);
  return size;
}

}  // namespace

IconFields icon_fields(ItemState& item) {
  if (item.hierarchy.viewable_number > 0) {
    return {item.viewable.icon_file, item.viewable.label, item.viewable.item_name};
  }
  return {item.hierarchy.icon_file, item.hierarchy.item_name, item.hierarchy.item_name};
}

IconSize measure_icon(RunContext& ctx) {
  GenerationState& state = ctx.state;
  IconFields fields = icon_fields(state.item);
  if (fields.picture.empty()) return text_button_size(state, fields);

  fields.picture = complete_icon_file_name(fields.picture);
  // A name from the data may lead to anything: only a regular file is a picture.
  auto file = ctx.fs.open_read_regular(fields.picture);
  if (!file) {
    record_missing_icon(ctx, fields.picture, fields.name);
    return text_button_size(state, fields);
  }
  uint8_t header[kPictureHeaderSize] = {};
  if (!read_picture_header(*file, header)) {
    record_missing_icon(ctx, fields.picture, fields.name);
    file.reset();
    return text_button_size(state, fields);
  }
  file.reset();

  // The differences are unsigned 16-bit: a right edge left of the left edge wraps around.
  const uint16_t dx = static_cast<uint16_t>(get_u16(header, kXmax) - get_u16(header, kXmin));
  const uint16_t dy = static_cast<uint16_t>(get_u16(header, kYmax) - get_u16(header, kYmin));
  IconSize size;
  size.width = static_cast<float>(dx * 2.0 / state.settings.screen_width_px);
  size.height = static_cast<float>(dy * 2.0 / state.settings.screen_height_px);
  return size;
}

}  // namespace qz
