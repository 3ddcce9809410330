#pragma once

#include <array>
#include <ostream>

#include "common/hierarchy_record.h"
#include "indexers/builder_state.h"

// The record step of the binary index builder: every record that is not deleted gives a
// primary entry (its WBS code) and, when its viewable number is 0 or more, a second entry
// (the code followed by "/" for 0, "0" for more).
namespace qz {

class BinaryRecordStep : public RecordStep {
 public:
  explicit BinaryRecordStep(std::ostream& out) : out_(out) {}
  size_t slots_per_record() const override { return 2; }
  // Deleted records are passed over, each using up its record number, up to the first record
  // that is not deleted. A short read means the end of the file: the records end and no entry
  // is made. A WBS code longer than its entries' keys can hold stops the program with status 2.
  StepResult run(ReadFile& hierarchy, uint32_t next_record, ChunkTable& table) override;

 private:
  std::ostream& out_;
  std::array<uint8_t, hierarchy_layout::kSize> record_{};
};

}  // namespace qz
