#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/file_system.h"

// The bytes of a run being read back: whole reads of 64 KiB, behind the few bytes of an
// element that the last read left cut, so that every element lies whole in the buffer when it
// is decoded. While a merge takes the elements as they were read, the buffer also keeps the
// stretch of taken elements not yet written and copies it to the output in one write: before
// it moves bytes to read on, before the merge writes anything else, and at the end.
//
// The storage is an array of Unit: a run of fixed-size elements keeps them as objects of
// their type, each at a multiple of its size from the start (the unread bytes moved to the
// front always begin with an element).
namespace qz {

template <class Unit = char>
class RunBuffer {
 public:
  static constexpr size_t kReadSize = size_t{1} << 16;

  // `longest` is the most bytes one element can take; `copy_to` receives the taken stretches
  // (none when the run is only read).
  RunBuffer(ReadFile& file, size_t longest, WriteFile* copy_to = nullptr)
      : file_(file),
        out_(copy_to),
        units_((kReadSize + longest + sizeof(Unit) - 1) / sizeof(Unit)) {}

  // The unread bytes, at least `want` of them (want <= longest) unless the run ends sooner.
  std::string_view unread(size_t want) {
    if (end_ - pos_ < want && !at_end_) read_on();
    return {data() + pos_, end_ - pos_};
  }
  // A read delivered less than it asked for: the bytes buffered are all the run has left.
  bool at_end() const { return at_end_; }
  // Reads made so far: the unread bytes were moved and read on when it changes.
  uint64_t reads() const { return reads_; }
  size_t position() const { return pos_; }
  char* data() { return reinterpret_cast<char*>(units_.data()); }
  const Unit& unit_at(size_t offset) const { return units_[offset / sizeof(Unit)]; }

  // The n bytes at the read position have been read, as one element or as several.
  void consume(size_t n) {
    element_ = pos_;
    pos_ += n;
  }

  // Adds the bytes consumed last to the stretch of taken elements.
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
    if (stretch_end_ != stretch_begin_ &&
        !out_->write(data() + stretch_begin_, stretch_end_ - stretch_begin_)) {
      failed_ = true;
    }
    stretch_begin_ = stretch_end_ = kNone;
    return !failed_;
  }
  bool write_failed() const { return failed_; }

 private:
  static constexpr size_t kNone = ~size_t{0};

  // Moves the unread bytes to the front and reads on behind them.
  void read_on() {
    flush();  // the stretch lies in the bytes about to move
    const size_t rest = end_ - pos_;
    std::memmove(data(), data() + pos_, rest);
    pos_ = 0;
    element_ = kNone;
    const size_t got = read_up_to(file_, data() + rest, kReadSize);
    end_ = rest + got;
    at_end_ = got < kReadSize;
    ++reads_;
  }

  ReadFile& file_;
  WriteFile* out_;
  std::vector<Unit> units_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t element_ = kNone;  // where the bytes consumed last begin
  size_t stretch_begin_ = kNone;
  size_t stretch_end_ = kNone;
  uint64_t reads_ = 0;
  bool at_end_ = false;  // a read delivered less than it asked for: the end of the run
  bool failed_ = false;
};

}  // namespace qz
