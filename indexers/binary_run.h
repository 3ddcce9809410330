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
// delivers less than a whole entry: a cut entry is never taken for one. Entries are taken in
// the form their writer gave them, and a merge copies those it takes as they were read.
class BinaryRunReader {
 public:
  explicit BinaryRunReader(ReadFile& file, WriteFile* copy_to = nullptr, EntryOrder order = nullptr)
      : buffer_(file, index_layout::kSize, copy_to), order_(order) {}

  // Reads the next entry into entry; false at the end of the run.
  bool read_next(EntryBuffer& entry) {
    if (!next()) return false;
    entry = current_;
    return true;
  }

  // The merge's side (run_merge.h), with the output and the order given at construction.
  bool next();
  bool after(const EntryBuffer& chunk_entry) const { return order_(chunk_entry, current_); }
  bool take() {
    buffer_.take();
    return !buffer_.write_failed();
  }
  bool flush() { return buffer_.flush(); }

 private:
  RunBuffer buffer_;
  EntryOrder order_;
  EntryBuffer current_;
};

class BinaryRunForm : public RunForm {
 public:
  bool merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous,
             WriteFile& out) const override;
};

}  // namespace qz
