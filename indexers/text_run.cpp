#include "indexers/text_run.h"

#include <cstring>

#include "indexers/line_code.h"

namespace qz {
namespace {
constexpr size_t kCodeLength = 4;
}

bool TextRunWriter::emit(const EntryBuffer& taken) {
  const char* key = taken.key();
  if (key[0] == '0') return true;
  // The entry flag is never carried over: every line's code carries flag 0.
  const size_t length = taken.key_length();
  char* line = line_.data();
  put_line_code(taken.level(), taken.record_number(), line);
  std::memcpy(line + kCodeLength, key, length);
  line[kCodeLength + length] = '\r';
  line[kCodeLength + length + 1] = '\n';
  return file_.write(line, kCodeLength + length + 2);
}

bool TextRunReader::refill() {
  end_ = file_.read(buf_.data(), buf_.size());
  pos_ = 0;
  return end_ != 0;
}

size_t TextRunReader::read_piece(char* out, size_t max_chars) {
  // Most lines lie whole in the buffer: up to and with their LF, with at most the CR right
  // before the LF to drop, they are copied at once.
  const size_t buffered = end_ - pos_;
  const size_t window = buffered < max_chars + 1 ? buffered : max_chars + 1;
  const char* start = buf_.data() + pos_;
  if (const void* found = std::memchr(start, '\n', window)) {
    const size_t lf = static_cast<size_t>(static_cast<const char*>(found) - start);
    const bool crlf = lf > 0 && start[lf - 1] == '\r';
    const size_t chars = crlf ? lf : lf + 1;
    if (chars <= max_chars) {
      std::memcpy(out, start, chars - 1);
      out[chars - 1] = '\n';
      pos_ += lf + 1;
      return chars;
    }
  }
  size_t n = 0;
  while (n < max_chars) {
    int c = next_byte();
    if (c < 0) break;
    if (c == '\r' && next_is_lf()) c = next_byte();
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

bool TextRunReader::read_next(EntryBuffer& entry) {
  size_t n = read_piece(line_.data(), line_.size());
  if (n == 0) return false;
  if (line_[n - 1] == '\n') --n;
  const EntryCode code = get_line_code(line_.data(), n);
  entry.set_level(static_cast<int8_t>(code.level));
  entry.set_entry_flag(static_cast<uint8_t>(code.entry_flag));
  entry.set_record_number(code.record_number);
  const size_t key_start = n < kCodeLength ? n : kCodeLength;
  entry.set_key(line_.data() + key_start, n - key_start);
  return true;
}

}  // namespace qz
