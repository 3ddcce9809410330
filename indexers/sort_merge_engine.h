#pragma once

#include <ostream>
#include <string_view>

#include "common/file_system.h"
#include "indexers/builder_state.h"
#include "indexers/entry_order.h"
#include "indexers/run_form.h"

// The chunked sort and merge engine of the index builders. Each pass fills the chunk table
// from the hierarchy file, sorts it, and merges it with the run of the preceding pass; every
// pass but the last writes a temporary run, the last writes the index file.
namespace qz {

struct EngineSettings {
  RecordStep& record_step;
  EntryOrder order;         // for the chunk sort and the merge
  const RunForm& run_form;  // of the runs and of the index file
  std::string_view no_temporary_name_message;
};

struct EnginePlatform {
  FileSystem& fs;
  std::ostream& out;
  long process_id;
};

// Runs passes while records remain: the engine counts the records its record step consumes
// and ends the reading early when the step finds the records ended. The last pass writes the
// index file under a temporary name and moves it onto the index file's name when it is whole.
// A file that cannot be opened, created, written or moved into place stops the program with
// status 10; the run or new index file whose write failed is deleted first, so no partial
// index file or run is left behind and an older index file stays as it was.
void run_passes(BuilderState& state, const EngineSettings& settings,
                const EnginePlatform& platform);

}  // namespace qz
