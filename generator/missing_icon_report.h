#pragma once

#include <string>

#include "common/hierarchy_record.h"
#include "generator/run_files.h"

namespace qz {

// Adds one line to the missing-icon report (project base name + ".ERR") for the item of
// hierarchy record `h`: FROM, ITEM #, NAME and the picture's file name as completed. The first line
// of a run creates the report anew and puts the header before it; later lines are appended. The
// report is opened and closed for every line, so it is complete at any moment. A report that cannot
// be opened ends the program with status 10; one that cannot be written ends the run through the
// fatal pause.
void record_missing_icon(const RunFiles& files, const HierarchyRecord& h,
                         const std::string& picture_file, const std::string& name);

}  // namespace qz
