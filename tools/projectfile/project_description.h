#pragma once

#include <vector>

#include "common/hierarchy_record.h"
#include "common/settings_record.h"
#include "common/viewable_record.h"

// A project's three input files held in memory: the settings record, the hierarchy records in
// file order (record number 0 first) and the viewable item records (item 1 first).
namespace qz::projectfile {

struct ProjectDescription {
  Settings settings;
  std::vector<HierarchyRecord> hierarchy;
  std::vector<ViewableRecord> viewable_items;
};

}  // namespace qz::projectfile
