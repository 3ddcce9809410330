#include "indexers/text_run.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "indexers/line_code.h"
#include "indexers/run_merge.h"

namespace qz {
namespace {

constexpr size_t kCodeLength = 4;

// The value of a code from its four digits, each less 0x30, the first in the lowest byte.
inline uint32_t code_value(uint32_t d) {
  return (d & 63) << 18 | (d >> 8 & 63) << 12 | (d >> 16 & 63) << 6 | (d >> 24 & 63);
}

// The position of the first LF among the first `window` bytes at p (window when there is
// none), and whether a NUL stands before it. Eight bytes are looked at a time: p may be read
// up to seven bytes beyond the window (the read buffer has room for them). A byte equal to
// b is found in a word by the zero-byte test on the word XOR b: its lowest flagged byte is
// exact, and so is the test whether any byte below a position is zero.
inline size_t find_line_end(const char* p, size_t window, bool& nul) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    for (size_t i = 0; i < window; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      const uint64_t lf_word = word ^ (kOnes * '\n');
      const uint64_t lfs = (lf_word - kOnes) & ~lf_word & kHighs;
      const uint64_t nuls = (word - kOnes) & ~word & kHighs;
      if (lfs != 0) {
        const size_t at = i + static_cast<size_t>(std::countr_zero(lfs)) / 8;
        const uint64_t below = (lfs & (0 - lfs)) - 1;  // the bits of the bytes before the LF
        nul = nul || (nuls & below) != 0;
        return at < window ? at : window;
      }
      nul = nul || nuls != 0;
    }
    return window;
  } else {
    size_t lf = 0;
    while (lf < window && p[lf] != '\n') {
      nul = nul || p[lf] == 0;
      ++lf;
    }
    return lf;
  }
}

}  // namespace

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

TextRunReader::TextRunReader(ReadFile& file, WriteFile* copy_to, EntryOrder order,
                             RunBlocks* blocks)
    : buffer_(file, kTextRunLineMax + 1 + kLookAhead, copy_to, blocks),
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
  // One pass over the bytes finds the line end and tells whether a NUL stands before it.
  const char* p = bytes.data();
  bool nul = false;
  const size_t lf = find_line_end(p, window, nul);
  const bool found = lf < window;
  const bool crlf = found && lf > 0 && p[lf - 1] == '\r';
  bool whole = found && (crlf ? lf : lf + 1) <= kTextRunLineMax;
  if (whole) {
    // The line lies whole in the buffer and is one piece: it is decoded where it lies.
    text_ = p;
    length_ = crlf ? lf - 1 : lf;
    buffer_.consume(lf + 1);
  } else {
    // A line longer than one piece, or the last one without a line end.
    size_t n = read_piece(piece_.data(), piece_.size());
    if (n == 0) return false;
    if (piece_[n - 1] == '\n') --n;
    text_ = piece_.data();
    length_ = n;
    nul = std::memchr(text_, 0, n) != nullptr;
  }
  const size_t key_start = length_ < kCodeLength ? length_ : kCodeLength;
  key_ = text_ + key_start;
  const size_t whole_key = length_ - key_start;
  key_length_ = whole_key;
  if (nul) {
    const void* at = std::memchr(key_, 0, whole_key);
    if (at != nullptr) key_length_ = static_cast<size_t>(static_cast<const char*>(at) - key_);
  }
  EntryCode code;
  as_written_ = whole && crlf && !nul && key_start == kCodeLength &&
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

namespace {

// A line of a text run as this form writes it, found where it lies in the read buffer.
struct WrittenLine {
  size_t lf;        // position of its LF: the line takes lf + 1 bytes
  uint32_t digits;  // its code's four digits, each less 0x30, the first in the lowest byte
};

// Checks the line at `line` among `window` bytes (the words read may reach seven bytes
// beyond them): a code of four digits ('0' to 'o') of a value below 10,000,000 (flag 0), a key
// of at most 100 characters that does not begin with "0", CR LF, no NUL, so at most 109
// characters read. Words of eight bytes are read in memory order: little-endian only.
bool written_line(const char* line, size_t window, WrittenLine& out) {
  uint64_t first;
  std::memcpy(&first, line, sizeof first);
  const auto code = static_cast<uint32_t>(first);
  if ((code & 0x80808080u) != 0 ||
      (((code & 0x7F7F7F7Fu) + 0x10101010u) & 0xC0C0C0C0u) != 0x40404040u) {
    return false;
  }
  const uint32_t d = code - 0x30303030u;
  // 10,000,000 is 38 * 64^3 + 38,528: a first digit below 38 is flag 0 whatever follows.
  if ((d & 63) >= 38 && code_value(d) >= 10000000) return false;
  if (static_cast<char>(first >> 32) == '0') return false;
  bool nul = false;
  const size_t lf = find_line_end(line, window, nul);
  if (lf >= window || lf < kCodeLength + 1 || nul || line[lf - 1] != '\r') return false;
  if (lf - 1 - kCodeLength > index_layout::kMaxKeyLength) return false;
  out = {lf, d};
  return true;
}

// The text index order between a chunk entry and a line as written: the keys byte by byte as
// unsigned values (the chunk key ends at its NUL, the line's before its CR: a prefix first),
// then the record numbers.
bool chunk_before_line(const EntryBuffer& chunk_entry, const char* line, const WrittenLine& w) {
  const auto* a = reinterpret_cast<const unsigned char*>(chunk_entry.key());
  const auto* b = reinterpret_cast<const unsigned char*>(line + kCodeLength);
  const size_t key_length = w.lf - 1 - kCodeLength;
  size_t i = 0;
  while (i < key_length && a[i] == b[i]) ++i;
  const unsigned ca = a[i];
  const unsigned cb = i < key_length ? b[i] : 0;
  if (ca != cb) return ca < cb;
  return chunk_entry.record_number() < code_value(w.digits) % 100000;
}

}  // namespace

size_t TextRunReader::skip_written_lines(const EntryBuffer& chunk_entry, size_t from) {
  const std::string_view bytes = buffer_.unread(0);
  const char* p = bytes.data();
  // Only whole lines are looked at: those up to the last LF buffered.
  const void* last_lf = memrchr(p, '\n', bytes.size());
  if (last_lf == nullptr) return from;
  const size_t lines_end = static_cast<size_t>(static_cast<const char*>(last_lf) - p) + 1;
  // The first line that starts after position `at` and before `limit`, checked and compared:
  // 1 when the chunk entry comes before it, 0 when not, -1 when there is none or it is not a
  // line as written. Its start is left in `start`.
  size_t start = 0;
  const auto probe = [&](size_t at, size_t limit) {
    const void* lf = std::memchr(p + at, '\n', limit - at);
    if (lf == nullptr) return -1;
    start = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
    if (start >= limit) return -1;
    const size_t left = bytes.size() - start;
    WrittenLine w;
    if (!written_line(p + start, left < kTextRunLineMax + 1 ? left : kTextRunLineMax + 1, w)) {
      return -1;
    }
    return chunk_before_line(chunk_entry, p + start, w) ? 1 : 0;
  };
  // lo: the start of a line known to be taken; hi: of one known not to be, or the end of the
  // whole lines. Steps that double find hi, halving brings lo close to it.
  // The first step is half the distance the last search went: the chunk's entries fall about
  // as far apart in the run as the ones before them.
  size_t lo = from;
  size_t hi = lines_end;
  for (size_t step = skip_step_; lo + step < lines_end; step *= 2) {
    const int r = probe(lo + step, lines_end);
    if (r < 0) return lo;
    if (r > 0) {
      hi = start;
      break;
    }
    lo = start;
  }
  while (hi - lo > kSkipStep) {
    const int r = probe(lo + (hi - lo) / 2, hi);
    if (r < 0) break;
    if (r > 0) {
      hi = start;
    } else {
      lo = start;
    }
  }
  skip_step_ = (lo - from) / 2 > kSkipStep ? (lo - from) / 2 : kSkipStep;
  return lo;
}

bool TextRunReader::take_written_lines(const EntryBuffer* chunk_entry) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const std::string_view bytes = buffer_.unread(0);
  const char* p = bytes.data();
  size_t taken = 0;
  bool stopped = false;
  bool skipped = false;
  for (;;) {
    // The line is looked at as next() would look at it: with a window of 110 bytes, or of all
    // that is left at the end of the run.
    const size_t left = bytes.size() - taken;
    if (left <= kTextRunLineMax && !buffer_.at_end()) break;
    const size_t window = left < kTextRunLineMax + 1 ? left : kTextRunLineMax + 1;
    const char* line = p + taken;
    WrittenLine w;
    if (!written_line(line, window, w)) break;
    if (chunk_entry != nullptr && chunk_before_line(*chunk_entry, line, w)) {
      stopped = true;
      break;
    }
    if (chunk_entry != nullptr && !skipped) {
      // The run is sorted in the order: past this line, the last line before the chunk
      // entry's place is searched for, and the lines up to it are taken as they lie.
      skipped = true;
      const size_t to = skip_written_lines(*chunk_entry, taken);
      if (to != taken) {
        taken = to;
        continue;
      }
    }
    taken += w.lf + 1;
  }
  if (taken > 0) {
    buffer_.consume(taken);
    buffer_.take();
  }
  return stopped;
}

bool TextRunReader::take_up_to(const EntryBuffer& chunk_entry) {
  for (;;) {
    if (!current_) {
      if (key_order_ && take_written_lines(&chunk_entry)) return !buffer_.write_failed();
      current_ = next();
      if (!current_) return !buffer_.write_failed();
    }
    if (after(chunk_entry)) return !buffer_.write_failed();
    if (!take()) return false;
    current_ = false;
  }
}

bool TextRunReader::take_rest() {
  for (;;) {
    if (!current_) {
      take_written_lines(nullptr);
      current_ = next();
      if (!current_) return !buffer_.write_failed();
    }
    if (!take()) return false;
    current_ = false;
  }
}

bool TextRunForm::merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous,
                        WriteFile& out, RunBlocks* blocks) const {
  return merge_in_form<TextRunReader, TextRunWriter>(chunk, order, previous, out, blocks);
}

}  // namespace qz
