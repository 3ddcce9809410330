/*
 * Checks the argument count, opens the project's inputs and sizes the chunk table, then leaves
 * reading, sorting and merging to run_passes, steered by the kind's settings.
 */
#include "indexers/index_builder.h"

#include <memory>

#include "common/project_files.h"
#include "common/record_file.h"
#include "indexers/exit_status.h"
#include "indexers/sort_merge_engine.h"
#include "indexers/syntax.h"

namespace qz {

int run_index_builder(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                      long process_id, const BuilderKind& kind) {
  if (args.size() != 2) return print_syntax(out, args);

  BuilderState state;
  state.base_name = args[1];
  // Opened before the viewable item file, so with both missing the message names the hierarchy
  // file.
  state.hierarchy =
      open_project_file_or_stop(fs, project_file_name(state.base_name, kHierarchyExt), out);
  std::unique_ptr<ReadFile> viewable_items;
  if (kind.needs_viewable_file) {
    viewable_items =
        open_project_file_or_stop(fs, project_file_name(state.base_name, kViewableExt), out);
  }

  // The table's size follows from this count: 4 records give the binary kind 2 * 4 + 2 = 10 slots.
  state.record_count = hierarchy_record_count(*state.hierarchy);
  state.chunk_table = ChunkTable(kind.chunk_slots(state.record_count));

  const EngineSettings settings{kind.record_step, kind.order, kind.run_form,
                                kind.no_temporary_name_message};
  run_passes(state, settings, EnginePlatform{fs, out, process_id});
  state.hierarchy.reset();
  return builder_exit::kDone;
}

}  // namespace qz
