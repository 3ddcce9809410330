#pragma once

#include <array>
#include <vector>

#include "indexers/run_form.h"

// The text form: one line per element, the four-character entry code of the element's level,
// flag 0 and record number, then the key, then CR LF.
//
// Runs are read and written in DOS text mode exactly as TextReader and TextWriter
// (common/text_file.h) do it, with the per-line work kept inside this file: a pass rewrites
// the whole run, so the byte loop is inlined here rather than called per character.
namespace qz {

// The longest line a reader of the text form takes at once.
inline constexpr size_t kTextRunLineMax = 109;

class TextRunWriter : public RunWriter {
 public:
  explicit TextRunWriter(WriteFile& file) : file_(file) {}
  // Writes the element's line. An element whose key begins with "0" (a deleted record) is
  // consumed without writing anything.
  bool emit(const EntryBuffer& taken) override;

 private:
  WriteFile& file_;
  // Code, key of at most 100 characters, CR LF.
  std::array<char, 4 + 100 + 2> line_{};
};

class TextRunReader : public RunReader {
 public:
  explicit TextRunReader(ReadFile& file) : file_(file) {}
  // Reads one line of at most 109 characters; its line end is removed, level, flag and record
  // number come from its first four characters and the key is the rest. No line ends the run.
  bool read_next(EntryBuffer& entry) override;

  // One line as C's fgets reads it in text mode into a buffer of max_chars + 1 bytes: a CR
  // right before LF is dropped, at most max_chars characters are taken, the LF is kept.
  // Returns the number of characters; 0 when nothing was left to read.
  size_t read_piece(char* out, size_t max_chars);

 private:
  int next_byte() {
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  bool next_is_lf() {
    if (pos_ == end_ && !refill()) return false;
    return buf_[pos_] == '\n';
  }
  bool refill();

  ReadFile& file_;
  std::vector<char> buf_ = std::vector<char>(1 << 16);
  size_t pos_ = 0;
  size_t end_ = 0;
  std::array<char, kTextRunLineMax> line_{};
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
