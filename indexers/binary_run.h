#pragma once

#include "indexers/run_form.h"

// The binary form: every element is one 108-byte index entry, nothing before or after.
namespace qz {

class BinaryRunWriter : public RunWriter {
 public:
  explicit BinaryRunWriter(WriteFile& file) : file_(file) {}
  // Writes level, a 0 byte, record number, entry flag and the key over the fill text.
  bool emit(const EntryBuffer& taken) override;

 private:
  WriteFile& file_;
  EntryBuffer output_;
};

class BinaryRunReader : public RunReader {
 public:
  explicit BinaryRunReader(ReadFile& file) : file_(file) {}
  // Reads 108 bytes. A read that delivers nothing ends the run, and so does one that delivers
  // less than a whole entry: a cut entry is never taken for one.
  bool read_next(EntryBuffer& entry) override;

 private:
  ReadFile& file_;
};

class BinaryRunForm : public RunForm {
 public:
  std::unique_ptr<RunWriter> writer(WriteFile& file) const override {
    return std::make_unique<BinaryRunWriter>(file);
  }
  std::unique_ptr<RunReader> reader(ReadFile& file) const override {
    return std::make_unique<BinaryRunReader>(file);
  }
};

}  // namespace qz
