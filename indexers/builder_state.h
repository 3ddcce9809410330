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
  uint32_t record_total = 0;            // whole records; lowered when the file ends early
  uint32_t record_counter = 0;          // records consumed: the next record's number
  uint64_t pass_count = 0;              // passes done; a previous run exists when non-zero
  ChunkTable chunk_table;
  std::string output_name;        // the file the current pass writes
  std::string previous_run_name;  // the file the preceding pass wrote
};

// How a builder turns hierarchy records into index entries.
class RecordStep {
 public:
  virtual ~RecordStep() = default;
  // The most chunk table slots one record can take.
  virtual size_t slots_per_record() const = 0;
  // Reads the next record or records, advances the record counter and places the record's
  // entries in the next free slots. May stop the program on a record it cannot index.
  virtual void run(BuilderState& state) = 0;
};

}  // namespace qz
