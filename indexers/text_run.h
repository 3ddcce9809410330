#pragma once

#include <string>

#include "common/text_file.h"
#include "indexers/run_form.h"

// The text form: one line per element, the four-character entry code of the element's level,
// flag 0 and record number, then the key, then CR LF.
namespace qz {

// The longest line a reader of the text form takes at once.
inline constexpr size_t kTextRunLineMax = 109;

class TextRunWriter : public RunWriter {
 public:
  explicit TextRunWriter(WriteFile& file) : text_(file) {}
  // Writes the element's line. An element whose key begins with "0" (a deleted record) is
  // consumed without writing anything.
  bool emit(const EntryBuffer& taken) override;

 private:
  TextWriter text_;
  std::string line_;
};

class TextRunReader : public RunReader {
 public:
  explicit TextRunReader(ReadFile& file) : text_(file) {}
  // Reads one line; its line end is removed, level, flag and record number come from its
  // first four characters and the key is the rest. No line ends the run.
  bool read_next(EntryBuffer& entry) override;

 private:
  TextReader text_;
  std::string line_;
};

class TextRunForm : public RunForm {
 public:
  std::unique_ptr<RunWriter> writer(WriteFile& file) const override {
    return std::make_unique<TextRunWriter>(file);
  }
  std::unique_ptr<RunReader> reader(ReadFile& file) const override {
    return std::make_unique<TextRunReader>(file);
  }
};

}  // namespace qz
