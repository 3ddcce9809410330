#pragma once

#include <string>

#include "common/icon_file_name.h"
#include "generator/run_context.h"

namespace qz {

struct IconSize {
  float width = 0;
  float height = 0;
};

// The picture, label and name fields of the current item: those of its viewable item when it
// has one, else its hierarchy record's (whose label is its name).
struct IconFields {
  std::string& picture;
  std::string& label;
  const std::string& name;
};
IconFields icon_fields(ItemState& item);

// Size of the current item's button in screen units: from its icon picture's header, or as a
// text button from its label. Completes the picture field in memory, may fill the label, and
// records an unreadable picture in the missing-icon report.
IconSize measure_icon(RunContext& ctx);

}  // namespace qz
