#pragma once

#include <array>
#include <ostream>

#include "common/hierarchy_record.h"
#include "indexers/builder_state.h"

// The record step of the text index builder: every record read, deleted or not, gives one
// entry, its WBS code; deleted records are left out only when lines are written.
namespace qz {

class TextRecordStep : public RecordStep {
 public:
  explicit TextRecordStep(std::ostream& out) : out_(out) {}
  size_t slots_per_record() const override { return 1; }
  // Reads one record. A short read ends the reading as the end of the file: the records end
  // and no entry is made. A record that is not deleted but that the text form cannot carry (a
  // WBS code of 100 characters or more or holding a line end, a record number of 100000 or
  // more) stops the program with status 2.
  StepResult run(ReadFile& hierarchy, uint32_t next_record, ChunkTable& table) override;

 private:
  std::ostream& out_;
  std::array<uint8_t, hierarchy_layout::kSize> record_{};
};

}  // namespace qz
