#pragma once

#include "indexers/entry_order.h"
#include "indexers/run_buffer.h"
#include "indexers/run_form.h"

// The binary form: every element is one 108-byte index entry, nothing before or after.
namespace qz {

class BinaryRunWriter {
 public:
  explicit BinaryRunWriter(WriteFile& file) : file_(file) {}
  // Writes the entry's 108 bytes as they stand: level, a 0 byte, record number, entry flag and
  // the key over the fill text, the form every entry buffer holds. False when the write failed.
  bool emit(const EntryBuffer& taken) { return file_.write(taken.bytes(), index_layout::kSize); }

 private:
  WriteFile& file_;
};

// Reads a binary run back. A read that delivers nothing ends the run, and so does one that
// delivers less than a whole entry: a cut entry is never taken for one. A key without a NUL
// inside its field ends at the field's last byte. Entries are otherwise taken in the form
// their writer gave them: a merge copies those it takes as they were read.
//
// The entries lie in the read buffer as entry buffers, sorted in the merge's order, so the
// merge finds the end of the entries it takes before a chunk entry by a galloping search
// among those buffered instead of comparing each one.
class BinaryRunReader {
 public:
  explicit BinaryRunReader(ReadFile& file, WriteFile* copy_to = nullptr, EntryOrder order = nullptr,
                           RunBlocks* blocks = nullptr)
      : buffer_(file, index_layout::kSize, copy_to, blocks), order_(order) {}

  // Reads the next entry into entry; false at the end of the run.
  bool read_next(EntryBuffer& entry);

  // The merge's side (run_merge.h), with the output and the order given at construction.
  bool take_up_to(const EntryBuffer& chunk_entry);
  bool take_rest();
  bool flush() { return buffer_.flush(); }

 private:
  template <class Before>
  bool take_up_to_in(const EntryBuffer& chunk_entry, Before before);
  // The whole entries buffered from the read position, reading on when there is none.
  size_t buffered_entries();
  const EntryBuffer& buffered(size_t i) const {
    return buffer_.unit_at(buffer_.position() + i * index_layout::kSize);
  }

  RunBuffer<EntryBuffer> buffer_;
  EntryOrder order_;
  uint64_t terminated_ = 0;  // the reads whose entries have their key fields terminated
  size_t last_stretch_ = 0;  // the entries the last chunk entry's search found before it
};

class BinaryRunForm : public RunForm {
 public:
  using RunForm::merge;
  bool merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous, WriteFile& out,
             RunBlocks* blocks) const override;
};

}  // namespace qz
