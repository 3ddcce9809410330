#pragma once

#include "common/hierarchy_record.h"
#include "common/viewable_record.h"

// The hierarchy item being planned or emitted, with its viewable item and its button.
namespace qz {

struct ItemState {
  HierarchyRecord hierarchy;
  ViewableRecord viewable;
};

}  // namespace qz
