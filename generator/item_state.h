#pragma once

#include <cstdint>

#include "common/hierarchy_record.h"
#include "common/viewable_record.h"

// The hierarchy item being planned or emitted, with its viewable item and its button. The
// record readers load the two records; the icon picture check and the icon size change their
// icon_file and label fields in memory; the substitution codes read them.
namespace qz {

struct ItemState {
  HierarchyRecord hierarchy;
  ViewableRecord viewable;
  int8_t item_level = 0;            // level of the current index entry
  uint32_t item_record_number = 0;  // record number of the current index entry
};

}  // namespace qz
