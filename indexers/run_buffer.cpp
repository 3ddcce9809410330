#include "indexers/run_buffer.h"

#include <cstring>

namespace qz {

void RunBuffer::read_on() {
  flush();  // the stretch lies in the bytes about to move
  const size_t rest = end_ - pos_;
  std::memmove(buf_.data(), buf_.data() + pos_, rest);
  pos_ = 0;
  element_ = kNone;
  const size_t got = file_.read(buf_.data() + rest, kReadSize);
  end_ = rest + got;
  at_end_ = got < kReadSize;  // a read delivers less only at the end of the file
}

}  // namespace qz
