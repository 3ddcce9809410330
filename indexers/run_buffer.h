#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "indexers/entry_buffer.h"

// The bytes of a run being read back: whole reads of 1 MiB, behind the few bytes of an
// element that the last read left cut, so that every element lies whole in the buffer when it
// is decoded. While a merge takes the elements as they were read, the buffer also keeps the
// stretch of taken elements not yet written and copies it to the output in one write: before
// it moves bytes to read on, before the merge writes anything else, and at the end.
//
// The storage is an array of Unit: a run of fixed-size elements keeps them as objects of
// their type, each at a multiple of its size from the start (the unread bytes moved to the
// front always begin with an element). A builder lends every pass's reader the same storage
// (RunBlocks), allocated once for its whole run; a reader made alone owns its own.
namespace qz {

inline constexpr size_t kRunBlockSize = size_t{1} << 20;
// The most bytes of one element of any run form, cut by a read and kept before the next.
inline constexpr size_t kRunElementMax = 128;

// The blocks a builder's passes share, allocated once for the run: the read buffer of the
// previous run (entry buffers, so that a binary run's entries lie in it as objects) and the
// block the pass's output is gathered in before it is written.
struct RunBlocks {
  RunBlocks()
      : read_units((kRunBlockSize + kRunElementMax + sizeof(EntryBuffer) - 1) /
                   sizeof(EntryBuffer)),
        write_block(new char[kRunBlockSize]) {}
  char* read_bytes() { return reinterpret_cast<char*>(read_units.data()); }
  size_t read_size() const { return read_units.size() * sizeof(EntryBuffer); }

  std::vector<EntryBuffer> read_units;
  std::unique_ptr<char[]> write_block;
};

template <class Unit = char>
class RunBuffer {
 public:
  static constexpr size_t kReadSize = kRunBlockSize;

  // `longest` is the most bytes one element can take (at most kRunElementMax); `copy_to`
  // receives the taken stretches (none when the run is only read); `blocks` lends the storage.
  RunBuffer(ReadFile& file, size_t longest, WriteFile* copy_to = nullptr,
            RunBlocks* blocks = nullptr)
      : file_(file), out_(copy_to) {
    if (blocks != nullptr && blocks->read_size() >= kReadSize + longest) {
      bytes_ = blocks->read_bytes();
    } else {
      owned_.resize((kReadSize + longest + sizeof(Unit) - 1) / sizeof(Unit));
      bytes_ = reinterpret_cast<char*>(owned_.data());
    }
  }
  RunBuffer(const RunBuffer&) = delete;
  RunBuffer& operator=(const RunBuffer&) = delete;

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
  char* data() { return bytes_; }
  const Unit& unit_at(size_t offset) const {
    return *std::launder(reinterpret_cast<const Unit*>(bytes_ + offset));
  }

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
  std::vector<Unit> owned_;
  char* bytes_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t element_ = kNone;  // where the bytes consumed last begin
  size_t stretch_begin_ = kNone;
  size_t stretch_end_ = kNone;
  uint64_t reads_ = 0;
  bool at_end_ = false;  // a read delivered less than it asked for: the end of the run
  bool failed_ = false;
};

// The output of a pass gathered in whole blocks of 1 MiB (the builder's write block, lent for
// the pass) and handed to the file a block at a time. A write that fails is remembered: every
// later write and the flush report it.
class BlockedOutput : public WriteFile {
 public:
  BlockedOutput(WriteFile& file, char* block, size_t size)
      : file_(file), block_(block), size_(size) {}

  bool write(const void* data, size_t n) override {
    const auto* bytes = static_cast<const char*>(data);
    while (n > 0 && !failed_) {
      if (used_ == 0 && n >= size_) {
        const size_t whole = n - n % size_;
        if (!file_.write(bytes, whole)) failed_ = true;
        bytes += whole;
        n -= whole;
        continue;
      }
      const size_t take = n < size_ - used_ ? n : size_ - used_;
      std::memcpy(block_ + used_, bytes, take);
      used_ += take;
      bytes += take;
      n -= take;
      if (used_ == size_) flush();
    }
    return !failed_;
  }
  // Hands what is gathered to the file; false when a write failed, now or earlier.
  bool flush() {
    if (used_ != 0 && !failed_ && !file_.write(block_, used_)) failed_ = true;
    used_ = 0;
    return !failed_;
  }
  bool close() override { return flush(); }
  bool commit() override { return flush(); }

 private:
  WriteFile& file_;
  char* block_;
  size_t size_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace qz
