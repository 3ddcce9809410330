#include "indexers/binary_run.h"

namespace qz {

bool BinaryRunWriter::emit(const EntryBuffer& taken) {
  output_.set_level(taken.level());
  output_.set_record_number(taken.record_number());
  output_.set_entry_flag(taken.entry_flag());
  output_.set_key(taken.key(), taken.key_length());
  return file_.write(output_.bytes(), index_layout::kSize);
}

bool BinaryRunReader::read_next(EntryBuffer& entry) {
  const size_t got = file_.read(entry.bytes(), index_layout::kSize);
  entry.terminate_key();
  return got == index_layout::kSize;
}

}  // namespace qz
