#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "indexers/builder_state.h"
#include "indexers/entry_order.h"
#include "indexers/run_form.h"

// One run of an index builder, the part both builders share: the command line, the project
// files, the chunk table and the engine's passes.
namespace qz {

// What sets one index builder apart from the other.
struct BuilderKind {
  // The viewable item file must exist; it is never read, and stays open until the run ends.
  bool needs_viewable_file;
  // Slots of the chunk table for a hierarchy file of `record_count` whole records.
  size_t (*chunk_slots)(uint32_t record_count);
  RecordStep& record_step;
  EntryOrder order;         // for the chunk sort and the merge
  const RunForm& run_form;  // of the runs and of the index file
  std::string_view no_temporary_name_message;
};

// args[0] is the program's path, args[1] the project base name. Prints the SYNTAX line for
// any other count of arguments and returns status 1; opens the hierarchy file (and the
// viewable item file, when the kind needs it) and builds the index file through the engine's
// passes, returning status 0. Other endings throw ProgramExit.
int run_index_builder(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      long process_id, const BuilderKind& kind);

}  // namespace qz
