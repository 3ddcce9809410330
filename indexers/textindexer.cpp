#include "indexers/textindexer.h"

#include "common/project_files.h"
#include "common/record_file.h"
#include "indexers/entry_order.h"
#include "indexers/exit_status.h"
#include "indexers/sort_merge_engine.h"
#include "indexers/syntax.h"
#include "indexers/text_record_step.h"
#include "indexers/text_run.h"

namespace qz {
namespace {
constexpr size_t kTextChunkSlots = 1000;
}

int run_textindexer(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                    long process_id) {
  if (args.size() != 2) return print_syntax(out, args);

  BuilderState state;
  state.base_name = args[1];
  state.hierarchy =
      open_project_file_or_stop(fs, project_file_name(state.base_name, kHierarchyExt), out);
  state.record_total = hierarchy_record_count(*state.hierarchy);
  state.chunk_table = ChunkTable(kTextChunkSlots);

  TextRecordStep record_step(out);
  const TextRunForm form;
  const EngineSettings settings{record_step, text_index_before, form,
                                "Proplem creating template file\n\n"};
  run_passes(state, settings, EnginePlatform{fs, out, process_id});
  state.hierarchy.reset();
  return builder_exit::kDone;
}

}  // namespace qz
