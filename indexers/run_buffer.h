#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/file_system.h"

// The bytes of a run being read back: whole reads of 64 KiB, behind the few bytes of an
// element that the last read left cut, so that every element lies whole in the buffer when it
// is decoded. While a merge takes the elements as they were read, the buffer also keeps the
// stretch of taken elements not yet written and copies it to the output in one write: before
// it moves bytes to read on, before the merge writes anything else, and at the end.
namespace qz {

class RunBuffer {
 public:
  static constexpr size_t kReadSize = size_t{1} << 16;

  // `longest` is the most bytes one element can take; `copy_to` receives the taken stretches
  // (none when the run is only read).
  RunBuffer(ReadFile& file, size_t longest, WriteFile* copy_to = nullptr)
      : file_(file), out_(copy_to), buf_(kReadSize + longest) {}

  // The unread bytes, at least `want` of them (want <= longest) unless the run ends sooner.
  std::string_view unread(size_t want) {
    if (end_ - pos_ < want && !at_end_) read_on();
    return {buf_.data() + pos_, end_ - pos_};
  }
  char* unread_data() { return buf_.data() + pos_; }

  // The element of n bytes at the read position has been read.
  void consume(size_t n) {
    element_ = pos_;
    pos_ += n;
  }

  // Adds the element read last to the stretch of taken elements.
  void take() {
    if (stretch_end_ != element_) {
      flush();
      stretch_begin_ = element_;
    }
    stretch_end_ = pos_;
  }

  // Writes the stretch of taken elements to the output. False when the write failed, now or
  // earlier.
  bool flush() {
    if (stretch_end_ != stretch_begin_) {
      if (!out_->write(buf_.data() + stretch_begin_, stretch_end_ - stretch_begin_)) failed_ = true;
    }
    stretch_begin_ = stretch_end_ = kNone;
    return !failed_;
  }
  bool write_failed() const { return failed_; }

 private:
  static constexpr size_t kNone = ~size_t{0};
  // Moves the unread bytes to the front and reads on behind them.
  void read_on();

  ReadFile& file_;
  WriteFile* out_ = nullptr;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t element_ = kNone;  // where the element read last begins
  size_t stretch_begin_ = kNone;
  size_t stretch_end_ = kNone;
  bool at_end_ = false;  // a read delivered less than it asked for: the end of the run
  bool failed_ = false;
};

}  // namespace qz
