#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_system.h"
#include "common/icon_file_name.h"
#include "generator/generation_state.h"
#include "generator/run_files.h"

namespace qz {

struct IconSize {
  float width = 0;
  float height = 0;
};

// The PC Paintbrush header at the start of an icon picture.
inline constexpr size_t kPictureHeaderSize = 128;

// Opens icon picture `picture` (its name as completed) and reads its header into `header`.
// A name from the data may lead to anything: only a regular file is opened, without blocking.
// False when the picture cannot be opened or holds fewer bytes than the header; the picture is
// closed again either way.
bool read_icon_picture_header(FileSystem& fs, const std::string& picture,
                              uint8_t (&header)[kPictureHeaderSize]);

// The picture, label and name fields of the current item: those of its viewable item when it
// has one, else its hierarchy record's (whose label is its name).
struct IconFields {
  std::string& picture;
  std::string& label;
  const std::string& name;
};
IconFields icon_fields(ItemState& item);

// Size of the item's button in screen units: from its icon picture's header, or as a text
// button from its label. Completes the picture field in memory, may fill the label, and
// records an unreadable picture in the missing-icon report.
IconSize measure_icon(const RunFiles& files, const RunSetup& setup, ItemState& item);

}  // namespace qz
