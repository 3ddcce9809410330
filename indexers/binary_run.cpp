#include "indexers/binary_run.h"

#include <cstring>
#include <optional>

#include "indexers/run_merge.h"

namespace qz {

bool BinaryRunReader::next() {
  const std::string_view bytes = buffer_.unread(index_layout::kSize);
  if (bytes.size() < index_layout::kSize) return false;
  // A key without a NUL inside its field ends at its last byte, in the copy that is written
  // again as well.
  buffer_.unread_data()[index_layout::kSize - 1] = 0;
  std::memcpy(current_.bytes(), bytes.data(), index_layout::kSize);
  buffer_.consume(index_layout::kSize);
  return true;
}

bool BinaryRunForm::merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous,
                          WriteFile& out) const {
  BinaryRunWriter writer(out);
  std::optional<BinaryRunReader> run;
  if (previous != nullptr) run.emplace(*previous, &out, order);
  return merge_runs(chunk, run ? &*run : nullptr,
                    [&writer](const EntryBuffer& e) { return writer.emit(e); });
}

}  // namespace qz
