#include "indexers/text_run.h"

#include "common/index_entry.h"

namespace qz {
namespace {
constexpr size_t kCodeLength = 4;
}

bool TextRunWriter::emit(const EntryBuffer& taken) {
  const char* key = taken.key();
  if (key[0] == '0') return true;
  // The entry flag is never carried over: every line's code carries flag 0.
  const auto code = encode_entry_code(taken.level(), 0, taken.record_number());
  line_.assign(code.begin(), code.end());
  line_ += key;
  line_ += '\n';
  return text_.write(line_);
}

bool TextRunReader::read_next(EntryBuffer& entry) {
  if (!text_.read_piece(line_, kTextRunLineMax)) return false;
  if (!line_.empty() && line_.back() == '\n') line_.pop_back();
  const EntryCode code = decode_entry_code(line_);
  entry.set_level(static_cast<int8_t>(code.level));
  entry.set_entry_flag(static_cast<uint8_t>(code.entry_flag));
  entry.set_record_number(code.record_number);
  if (line_.size() > kCodeLength) {
    entry.set_key(line_.data() + kCodeLength, line_.size() - kCodeLength);
  } else {
    entry.set_key("", 0);
  }
  return true;
}

}  // namespace qz
