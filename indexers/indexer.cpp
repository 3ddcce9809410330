#include "indexers/indexer.h"

#include <algorithm>

#include "common/project_files.h"
#include "common/record_file.h"
#include "indexers/binary_record_step.h"
#include "indexers/binary_run.h"
#include "indexers/entry_order.h"
#include "indexers/exit_status.h"
#include "indexers/sort_merge_engine.h"
#include "indexers/syntax.h"

namespace qz {

int run_indexer(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                long process_id) {
  if (args.size() != 2) return print_syntax(out, args);

  BuilderState state;
  state.base_name = args[1];
  state.hierarchy =
      open_project_file_or_stop(fs, project_file_name(state.base_name, kHierarchyExt), out);
  // Required to exist, never read; open until the program ends.
  const auto viewable_items =
      open_project_file_or_stop(fs, project_file_name(state.base_name, kViewableExt), out);

  state.record_total = hierarchy_record_count(*state.hierarchy);
  const uint32_t m = std::min<uint32_t>(1000, state.record_total);
  state.chunk_table = ChunkTable(2 * size_t{m} + 2);

  BinaryRecordStep record_step(out);
  const BinaryRunForm form;
  const EngineSettings settings{record_step, binary_index_before, form,
                                "Problem creating template file\n\n"};
  run_passes(state, settings, EnginePlatform{fs, out, process_id});
  state.hierarchy.reset();
  return builder_exit::kDone;
}

}  // namespace qz
