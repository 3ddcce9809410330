#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// The write buffer of the file layer. Bytes are gathered into blocks of a fixed size and handed
// to the sink one whole block at a time, so that every write but a file's last one fills whole
// pages of the file, at positions that are multiples of the block size: a write that leaves a
// page half filled costs the system far more than one that fills it. Bytes that arrive when
// the buffer is empty and make up whole blocks go to the sink directly.
namespace qz {

template <class Sink>  // bool sink(const uint8_t* bytes, size_t n): false when the write failed
class BlockBuffer {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 16;

  explicit BlockBuffer(Sink sink) : sink_(sink) {}

  // Returns false when a block could not be written; the bytes after it are then dropped.
  bool write(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      if (used_ == 0 && n >= kBlockSize) {
        const size_t whole = n - n % kBlockSize;
        if (!sink_(bytes, whole)) return false;
        bytes += whole;
        n -= whole;
        continue;
      }
      if (!block_) block_.reset(new uint8_t[kBlockSize]);
      const size_t take = n < kBlockSize - used_ ? n : kBlockSize - used_;
      std::memcpy(block_.get() + used_, bytes, take);
      used_ += take;
      bytes += take;
      n -= take;
      if (used_ == kBlockSize && !flush()) return false;
    }
    return true;
  }

  // The bytes that end the file, after which only flush() comes: while nothing is gathered,
  // they go to the sink at once, whole blocks and the rest in one call; otherwise as write()
  // and flush() take them.
  bool write_last(const uint8_t* bytes, size_t n) {
    if (used_ == 0) return n == 0 || sink_(bytes, n);
    return write(bytes, n) && flush();
  }

  // Hands the bytes gathered so far to the sink, even less than a block.
  bool flush() {
    if (used_ == 0) return true;
    const size_t n = used_;
    used_ = 0;
    return sink_(block_.get(), n);
  }

 private:
  Sink sink_;
  std::unique_ptr<uint8_t[]> block_;
  size_t used_ = 0;
};

}  // namespace qz
