#pragma once

#include <memory>

#include "common/file_system.h"
#include "indexers/entry_buffer.h"

// The form in which a builder writes its runs and its index file, and reads its runs back:
// binary entries for the binary index, lines for the text index.
namespace qz {

class RunWriter {
 public:
  virtual ~RunWriter() = default;
  // Copies the fields the form carries from the entry taken by the merge into the output
  // entry and writes it. Returns false when the write failed.
  virtual bool emit(const EntryBuffer& taken) = 0;
};

class RunReader {
 public:
  virtual ~RunReader() = default;
  // Reads the next element of the run into entry; false when the run has no more.
  virtual bool read_next(EntryBuffer& entry) = 0;
};

class RunForm {
 public:
  virtual ~RunForm() = default;
  virtual std::unique_ptr<RunWriter> writer(WriteFile& file) const = 0;
  virtual std::unique_ptr<RunReader> reader(ReadFile& file) const = 0;
};

}  // namespace qz
