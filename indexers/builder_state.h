#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_system.h"
#include "indexers/chunk_table.h"

// The state of one index builder run, shared by its driver, its record step and the sort and
// merge engine.
namespace qz {

struct BuilderState {
  std::string base_name;                // the project base name, as given
  std::unique_ptr<ReadFile> hierarchy;  // the hierarchy file, open until the last pass ends
  // Whole records of the hierarchy file as it was opened; the engine counts the records
  // consumed itself and stops earlier when the file ends early.
  uint32_t record_count = 0;
  uint64_t pass_count = 0;  // passes done; a previous run exists when non-zero
  ChunkTable chunk_table;
  std::string output_name;        // the file the current pass writes
  std::string previous_run_name;  // the file the preceding pass wrote
};

// What one record step consumed: the records it read (each using up its record number), and
// whether the records ended (a short read: the file holds no whole record more).
struct StepResult {
  uint32_t consumed = 0;
  bool records_ended = false;
};

// How a builder turns hierarchy records into index entries.
class RecordStep {
 public:
  virtual ~RecordStep() = default;
  // The most chunk table slots one record can take.
  virtual size_t slots_per_record() const = 0;
  // Reads the next record or records from `hierarchy`, the first of them record number
  // `next_record`, and places their entries in the next free slots of `table`. May stop the
  // program on a record it cannot index.
  virtual StepResult run(ReadFile& hierarchy, uint32_t next_record, ChunkTable& table) = 0;
};

}  // namespace qz
