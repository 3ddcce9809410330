#include "indexers/binary_run.h"

#include "indexers/run_merge.h"

namespace qz {

static_assert(sizeof(EntryBuffer) == index_layout::kSize,
              "entry buffers lie in a binary run's read buffer exactly as in the file");

size_t BinaryRunReader::buffered_entries() {
  const std::string_view bytes = buffer_.unread(index_layout::kSize);
  if (buffer_.reads() != terminated_) {
    // Every entry now in the buffer came with this read, or was moved to the front for it.
    char* first = buffer_.data() + buffer_.position();
    for (size_t at = 0; at + index_layout::kSize <= bytes.size(); at += index_layout::kSize) {
      first[at + index_layout::kSize - 1] = 0;
    }
    terminated_ = buffer_.reads();
  }
  return bytes.size() / index_layout::kSize;
}

bool BinaryRunReader::read_next(EntryBuffer& entry) {
  if (buffered_entries() == 0) return false;
  entry = buffered(0);
  buffer_.consume(index_layout::kSize);
  return true;
}

bool BinaryRunReader::take_up_to(const EntryBuffer& chunk_entry) {
  // The builders' own order is compared in place; any other through its function.
  if (order_ == binary_index_before) {
    const BinaryOrderFrom from(chunk_entry);
    return take_up_to_in(
        chunk_entry, [&from](const EntryBuffer&, const EntryBuffer& b) { return from.before(b); });
  }
  return take_up_to_in(chunk_entry, order_);
}

template <class Before>
bool BinaryRunReader::take_up_to_in(const EntryBuffer& chunk_entry, Before before) {
  for (;;) {
    const size_t n = buffered_entries();
    if (n == 0 || before(chunk_entry, buffered(0))) return !buffer_.write_failed();
    // Entry lo is taken; the first entry that the chunk entry comes before is sought beyond
    // it. The chunk entries before took stretches of much the same length: the search looks
    // first as far as the last one took, then on in steps that double, then by halving.
    size_t lo = 0;
    size_t hi = n;
    size_t step = last_stretch_ < n ? last_stretch_ : n - 1;
    if (step > 1 && before(chunk_entry, buffered(step))) {
      hi = step;
    } else {
      if (step > 1) {
        lo = step;
      } else {
        step = 1;
      }
      while (lo + step < n && !before(chunk_entry, buffered(lo + step))) {
        lo += step;
        step *= 2;
      }
      hi = lo + step < n ? lo + step : n;
    }
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (before(chunk_entry, buffered(mid))) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    buffer_.consume(hi * index_layout::kSize);
    buffer_.take();
    if (hi < n) {
      last_stretch_ = hi;
      return !buffer_.write_failed();
    }
  }
}

bool BinaryRunReader::take_rest() {
  while (const size_t n = buffered_entries()) {
    buffer_.consume(n * index_layout::kSize);
    buffer_.take();
  }
  return !buffer_.write_failed();
}

bool BinaryRunForm::merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous,
                          WriteFile& out, RunBlocks* blocks) const {
  return merge_in_form<BinaryRunReader, BinaryRunWriter>(chunk, order, previous, out, blocks);
}

}  // namespace qz
