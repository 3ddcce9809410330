#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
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
// The file layer buffers reads of less than 64 KiB in a buffer of its own; a read asking for
// at least this much goes straight to the caller's bytes in one system call.
inline constexpr size_t kDirectReadSize = size_t{1} << 16;

// Reads up to `n` bytes (at most kRunBlockSize) from the file's position into `dst`, where at
// least kRunBlockSize bytes are free: `left` is what the file holds from there by its length,
// so the read asks for that much and no read is made only to meet the end (a read of less than
// the file layer's own block asks for that block, which the bytes behind `dst` can take).
inline size_t read_block(ReadFile& file, char* dst, size_t n, uint64_t left) {
  const size_t expect = left < n ? static_cast<size_t>(left) : n;
  const size_t ask = expect < kDirectReadSize ? kDirectReadSize : expect;
  size_t got = 0;
  while (got < expect) {
    const size_t more = file.read(dst + got, ask - got);
    if (more == 0) break;
    got += more;
  }
  return got;
}

// What the file holds from its position on, by its length.
inline uint64_t bytes_left(ReadFile& file) {
  const uint64_t size = file.size();
  const uint64_t at = file.tell();
  return size > at ? size - at : 0;
}

// The blocks a builder's passes share, allocated once for the run: the read buffer of the
// previous run (entry buffers, so that a binary run's entries lie in it as objects), the
// block the pass's output is gathered in before it is written, and the block the hierarchy
// file is read in.
// None of them is filled in advance: the system gives a page of memory when it is first
// written, so a small hierarchy costs only the pages its bytes take. The read storage comes
// from operator new[], which brings the entry buffers of a binary run into being with it (an
// entry buffer's bytes are all it holds); only bytes a read delivered are ever looked at.
struct RunBlocks {
  RunBlocks()
      : read_count((kRunBlockSize + kRunElementMax + sizeof(EntryBuffer) - 1) /
                   sizeof(EntryBuffer)),
        read_units(static_cast<EntryBuffer*>(::operator new[](read_count * sizeof(EntryBuffer)))),
        write_block(new char[kRunBlockSize]),
        hierarchy_block(new char[kRunBlockSize]) {}
  char* read_bytes() { return reinterpret_cast<char*>(read_units.get()); }
  size_t read_size() const { return read_count * sizeof(EntryBuffer); }

  struct Release {
    void operator()(EntryBuffer* units) const { ::operator delete[](units); }
  };
  size_t read_count;
  std::unique_ptr<EntryBuffer, Release> read_units;
  std::unique_ptr<char[]> write_block;
  std::unique_ptr<char[]> hierarchy_block;
};
static_assert(std::is_trivially_copyable_v<EntryBuffer> &&
                  std::is_trivially_destructible_v<EntryBuffer>,
              "entry buffers come into being with the storage they lie in");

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
    // A run is read back whole as it was written: its length tells where it ends.
    const uint64_t left = bytes_left(file_);
    const size_t got = left == 0 ? 0 : read_block(file_, data() + rest, kReadSize, left);
    end_ = rest + got;
    at_end_ = got < kReadSize || got == left;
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

// A file read in whole blocks of 1 MiB (the builder's hierarchy block, lent for the run) and
// handed out in the pieces asked for, so that records of a few hundred bytes cost one system
// call a block. Reads on where the file stood when it was wrapped.
class BlockedInput : public ReadFile {
 public:
  BlockedInput(ReadFile& file, char* block) : file_(file), block_(block) {}

  size_t read(void* out, size_t n) override {
    auto* dst = static_cast<char*>(out);
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_ && !refill()) break;
      const size_t take = n - done < end_ - pos_ ? n - done : end_ - pos_;
      std::memcpy(dst + done, block_ + pos_, take);
      pos_ += take;
      done += take;
    }
    return done;
  }
  bool seek(uint64_t pos) override {
    pos_ = end_ = 0;
    return file_.seek(pos);
  }
  uint64_t tell() const override { return file_.tell() - (end_ - pos_); }
  uint64_t size() override { return file_.size(); }

 private:
  // The file's length sizes the read; past it, a read still looks for bytes the file gained.
  bool refill() {
    pos_ = 0;
    const uint64_t left = bytes_left(file_);
    end_ = left == 0 ? file_.read(block_, kDirectReadSize)
                     : read_block(file_, block_, kRunBlockSize, left);
    return end_ != 0;
  }

  ReadFile& file_;
  char* block_;
  size_t pos_ = 0;
  size_t end_ = 0;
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
  // Hands what is gathered to the file as its last bytes (the file's own buffer then takes
  // them out in one write, not in its blocks); false when a write failed, now or earlier.
  bool finish() {
    if (used_ != 0 && !failed_ && !file_.write_last(block_, used_)) failed_ = true;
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
