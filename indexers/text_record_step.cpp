#include "indexers/text_record_step.h"

#include <cstring>

#include "common/program_exit.h"
#include "indexers/exit_status.h"

namespace qz {
namespace {

// The entry code carries levels below 100 and record numbers below 100000.
constexpr size_t kLongestTextKey = 99;
constexpr uint32_t kFirstRecordBeyondTextForm = 100000;

}  // namespace

using namespace hierarchy_layout;

StepResult TextRecordStep::run(ReadFile& hierarchy, uint32_t next_record, ChunkTable& table) {
  if (hierarchy.read(record_.data(), kSize) < kSize) return {0, true};
  const char* wbs = reinterpret_cast<const char*>(record_.data() + kWbs);
  const size_t length = strnlen(wbs, kWbsWidth);
  // A line end inside the code would split its line in two.
  const bool carried = length <= kLongestTextKey && next_record < kFirstRecordBeyondTextForm &&
                       std::memchr(wbs, '\n', length) == nullptr;
  if (!is_deleted(record_.data()) && !carried) {
    out_ << "Record " << next_record << ": beyond what the text index can carry\n\n";
    out_.flush();
    throw ProgramExit{builder_exit::kUnindexableRecord};
  }

  EntryBuffer& entry = table.place();
  entry.set_level(static_cast<int8_t>(length));
  entry.set_record_number(next_record);
  entry.set_key(wbs, length);
  return {1, false};
}

}  // namespace qz
