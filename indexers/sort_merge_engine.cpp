#include "indexers/sort_merge_engine.h"

#include <optional>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "indexers/exit_status.h"
#include "indexers/run_buffer.h"
#include "indexers/temporary_run.h"

namespace qz {
namespace {

// The engine's own count of the records: the next record's number (the records consumed so
// far) and the whole records, lowered when the file ends early.
struct RecordCount {
  uint32_t next = 0;
  uint32_t total = 0;
  bool remain() const { return next < total; }
};

class Pass {
 public:
  Pass(BuilderState& state, ReadFile& hierarchy, RecordCount& records, RunBlocks& blocks,
       TemporaryRunNames& run_names, const EngineSettings& settings, const EnginePlatform& platform)
      : state_(state),
        hierarchy_(hierarchy),
        records_(records),
        blocks_(blocks),
        run_names_(run_names),
        settings_(settings),
        platform_(platform) {}

  void run() {
    fill_chunk_table();
    state_.chunk_table.sort(settings_.order);
    merge_and_write();
    ++state_.pass_count;
  }

 private:
  void fill_chunk_table() {
    ChunkTable& table = state_.chunk_table;
    table.clear();
    const size_t needed = settings_.record_step.slots_per_record();
    while (records_.remain() && table.free_slots() >= needed) {
      const StepResult step = settings_.record_step.run(hierarchy_, records_.next, table);
      records_.next += step.consumed;
      if (step.records_ended) records_.total = records_.next;
    }
  }

  std::unique_ptr<WriteFile> create_output(bool has_previous) {
    if (records_.remain()) {
      TemporaryRun run =
          run_names_.create(has_previous ? std::string_view(state_.previous_run_name) : "");
      state_.output_name = std::move(run.name);
      return std::move(run.file);
    }
    // The index file is written beside the one it replaces, which stays as it was until the
    // new one is whole.
    state_.output_name = project_file_name(state_.base_name, kIndexExt);
    writing_index_ = true;
    return replace_project_file_or_stop(platform_.fs, state_.output_name, platform_.out);
  }

  // The output could not be written whole: a run is deleted, a new index file is dropped (its
  // writer deletes it), so that no cut run or index file remains, and the program stops.
  [[noreturn]] void stop_write_error(std::unique_ptr<WriteFile>& output) {
    output->close();
    if (writing_index_) {
      output.reset();
    } else {
      platform_.fs.remove(state_.output_name);
    }
    print_write_error(platform_.out, state_.output_name);
    throw ProgramExit{builder_exit::kFileError};
  }

  void merge_and_write() {
    const bool has_previous = state_.pass_count != 0;
    std::unique_ptr<ReadFile> previous_file;
    if (has_previous) {
      previous_file = platform_.fs.open_read(state_.previous_run_name);
      if (!previous_file) stop_cant_open(platform_.out, state_.previous_run_name);
    }
    std::unique_ptr<WriteFile> output = create_output(has_previous);
    // The pass writes whole blocks of the run's write block; the last, shorter one as the
    // merge ends, in one write with whatever the file holds.
    BlockedOutput blocked(*output, blocks_.write_block.get(), kRunBlockSize);
    if (!settings_.run_form.merge(state_.chunk_table, settings_.order, previous_file.get(), blocked,
                                  &blocks_) ||
        !blocked.finish()) {
      stop_write_error(output);
    }
    if (has_previous) {
      previous_file.reset();
      platform_.fs.remove(state_.previous_run_name);
    }
    // A run is complete when closed; the index file when moved onto its name, and that move
    // is the moment the program has succeeded (a signal from then on ends it with status 0).
    const bool complete = writing_index_ ? put_project_file_in_place(*output) : output->commit();
    if (!complete) stop_write_error(output);
    state_.previous_run_name = state_.output_name;
  }

  BuilderState& state_;
  ReadFile& hierarchy_;  // the hierarchy file, read in blocks
  RecordCount& records_;
  RunBlocks& blocks_;
  TemporaryRunNames& run_names_;
  const EngineSettings& settings_;
  const EnginePlatform& platform_;
  bool writing_index_ = false;
};

}  // namespace

void run_passes(BuilderState& state, const EngineSettings& settings,
                const EnginePlatform& platform) {
  RecordCount records{0, state.record_count};
  // The read and write blocks of every pass, allocated once for the run.
  std::optional<RunBlocks> blocks;
  std::optional<BlockedInput> hierarchy;
  TemporaryRunNames run_names(platform.fs, platform.process_id, settings.no_temporary_name_message,
                              platform.out);
  while (records.remain()) {
    if (!blocks) {
      blocks.emplace();
      hierarchy.emplace(*state.hierarchy, blocks->hierarchy_block.get());
    }
    Pass(state, *hierarchy, records, *blocks, run_names, settings, platform).run();
  }
}

}  // namespace qz
