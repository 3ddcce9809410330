#include "indexers/text_run.h"

#include <cstring>

#include "indexers/line_code.h"
#include "indexers/run_merge.h"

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

TextRunReader::TextRunReader(ReadFile& file, WriteFile* copy_to, EntryOrder order)
    : buffer_(file, kTextRunLineMax + 1, copy_to),
      order_(order),
      key_order_(order == text_index_before) {
  if (copy_to != nullptr) rewriter_.emplace(*copy_to);
}

size_t TextRunReader::read_piece(char* out, size_t max_chars) {
  const std::string_view bytes = buffer_.unread(max_chars + 1);
  // Most lines lie whole in the buffer: up to and with their LF, with at most the CR right
  // before the LF to drop, they are copied at once.
  const size_t window = bytes.size() < max_chars + 1 ? bytes.size() : max_chars + 1;
  if (const void* found = std::memchr(bytes.data(), '\n', window)) {
    const size_t lf = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
    const bool crlf = lf > 0 && bytes[lf - 1] == '\r';
    const size_t chars = crlf ? lf : lf + 1;
    if (chars <= max_chars) {
      std::memcpy(out, bytes.data(), chars - 1);
      out[chars - 1] = '\n';
      buffer_.consume(lf + 1);
      return chars;
    }
  }
  // A piece takes at most max_chars + 1 bytes (its last character a CR LF), all buffered.
  size_t n = 0;
  size_t i = 0;
  while (n < max_chars && i < bytes.size()) {
    char c = bytes[i++];
    if (c == '\r' && i < bytes.size() && bytes[i] == '\n') c = bytes[i++];
    out[n++] = c;
    if (c == '\n') break;
  }
  buffer_.consume(i);
  return n;
}

bool TextRunReader::next() {
  decoded_current_ = false;
  const std::string_view bytes = buffer_.unread(kTextRunLineMax + 1);
  const size_t window = bytes.size() < kTextRunLineMax + 1 ? bytes.size() : kTextRunLineMax + 1;
  const void* found = std::memchr(bytes.data(), '\n', window);
  const size_t lf = found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : 0;
  const bool crlf = found && lf > 0 && bytes[lf - 1] == '\r';
  if (found && (crlf ? lf : lf + 1) <= kTextRunLineMax) {
    // The line lies whole in the buffer and is one piece: it is decoded where it lies.
    text_ = bytes.data();
    length_ = crlf ? lf - 1 : lf;
    buffer_.consume(lf + 1);
  } else {
    // A line longer than one piece, or the last one without a line end.
    size_t n = read_piece(piece_.data(), piece_.size());
    if (n == 0) return false;
    if (piece_[n - 1] == '\n') --n;
    text_ = piece_.data();
    length_ = n;
  }
  const size_t key_start = length_ < kCodeLength ? length_ : kCodeLength;
  key_ = text_ + key_start;
  const size_t whole_key = length_ - key_start;
  const void* nul = std::memchr(key_, 0, whole_key);
  key_length_ = nul ? static_cast<size_t>(static_cast<const char*>(nul) - key_) : whole_key;
  EntryCode code;
  as_written_ = text_ != piece_.data() && crlf && !nul && key_start == kCodeLength &&
                whole_key <= index_layout::kMaxKeyLength && (whole_key == 0 || key_[0] != '0') &&
                get_direct_line_code(text_, length_, code) && code.entry_flag == 0;
  return true;
}

uint32_t TextRunReader::record_number() const {
  return get_line_code(text_, length_).record_number;
}

void TextRunReader::decode(EntryBuffer& entry) const {
  const EntryCode code = get_line_code(text_, length_);
  entry.set_level(static_cast<int8_t>(code.level));
  entry.set_entry_flag(static_cast<uint8_t>(code.entry_flag));
  entry.set_record_number(code.record_number);
  entry.set_key(key_, key_length_);
}

bool TextRunReader::after(const EntryBuffer& chunk_entry) {
  if (!key_order_) {
    if (!decoded_current_) decode(decoded_);
    decoded_current_ = true;
    return order_(chunk_entry, decoded_);
  }
  // The text index order: the keys byte by byte as unsigned values (the chunk key ends at its
  // NUL, the line's at its length: a prefix first), then the record numbers.
  const auto* a = reinterpret_cast<const unsigned char*>(chunk_entry.key());
  const auto* b = reinterpret_cast<const unsigned char*>(key_);
  size_t i = 0;
  while (i < key_length_ && a[i] == b[i]) ++i;
  const unsigned ca = a[i];
  const unsigned cb = i < key_length_ ? b[i] : 0;
  if (ca != cb) return ca < cb;
  return chunk_entry.record_number() < record_number();
}

bool TextRunReader::take() {
  if (as_written_) {
    buffer_.take();
    return !buffer_.write_failed();
  }
  if (!buffer_.flush()) return false;
  if (!decoded_current_) decode(decoded_);
  decoded_current_ = true;
  return rewriter_->emit(decoded_);
}

bool TextRunForm::merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous,
                        WriteFile& out) const {
  TextRunWriter writer(out);
  std::optional<TextRunReader> run;
  if (previous != nullptr) run.emplace(*previous, &out, order);
  return merge_runs(chunk, run ? &*run : nullptr,
                    [&writer](const EntryBuffer& e) { return writer.emit(e); });
}

}  // namespace qz
