#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "indexers/entry_order.h"
#include "indexers/run_buffer.h"
#include "indexers/run_form.h"

// The text form: one line per element, the four-character entry code of the element's level,
// flag 0 and record number, then the key, then CR LF.
//
// Runs are read and written in DOS text mode exactly as TextReader and TextWriter
// (common/text_file.h) do it, with the per-line work kept inside this file: a pass rewrites
// the whole run, so lines are found and decoded where they lie in the read buffer.
namespace qz {

// The longest line a reader of the text form takes at once.
inline constexpr size_t kTextRunLineMax = 109;

class TextRunWriter {
 public:
  explicit TextRunWriter(WriteFile& file) : file_(file) {}
  // Writes the element's line. An element whose key begins with "0" (a deleted record) is
  // consumed without writing anything. False when the write failed.
  bool emit(const EntryBuffer& taken);

 private:
  WriteFile& file_;
  // Code, key of at most 100 characters, CR LF.
  std::array<char, 4 + 100 + 2> line_{};
};

// Reads a text run back: one line of at most 109 characters at a time; its line end is
// removed, level, flag and record number come from its first four characters and the key is
// the rest (up to a NUL). No line ends the run.
//
// A merge copies the lines it takes as they were read when they are lines as this form writes
// them (a code of flag 0, a key of at most 100 characters that neither begins with "0" nor
// holds a NUL, CR LF): written anew they would be the same bytes. Any other line is written
// anew from its entry. The text index order is applied to a line where it lies; any other
// order gets the line's decoded entry.
class TextRunReader {
 public:
  explicit TextRunReader(ReadFile& file, WriteFile* copy_to = nullptr, EntryOrder order = nullptr,
                         RunBlocks* blocks = nullptr);

  // Reads the next line into entry; false at the end of the run.
  bool read_next(EntryBuffer& entry) {
    if (!next()) return false;
    decode(entry);
    return true;
  }

  // One line as C's fgets reads it in text mode into a buffer of max_chars + 1 bytes
  // (max_chars at most kTextRunLineMax): a CR right before LF is dropped, at most max_chars
  // characters are taken, the LF is kept. Returns the number of characters; 0 when nothing was
  // left to read.
  size_t read_piece(char* out, size_t max_chars);

  // The merge's side (run_merge.h), with the output and the order given at construction.
  bool take_up_to(const EntryBuffer& chunk_entry);
  bool take_rest();
  bool flush() { return buffer_.flush(); }

 private:
  // Reads the next line; false at the end of the run.
  bool next();
  // The chunk entry comes strictly before the line read last.
  bool after(const EntryBuffer& chunk_entry);
  // The line read last goes to the output.
  bool take();
  // The text index order's fast way: takes, as they were read and without reading on, the
  // lines from the read position on that are lines as written and that the chunk entry (none:
  // every line) does not come strictly before. True when it stopped at a line that the chunk
  // entry comes before; false at any other line, or at the end of the buffered bytes.
  bool take_written_lines(const EntryBuffer* chunk_entry);
  // From the line at `from` bytes past the read position, which is to be taken, the start of
  // a later line that is to be taken too, found by probing the lines of the sorted run in
  // steps that double and then halve; the lines between are taken without looking at them:
  // a run is this program's own file, written moments before in this form. Returns `from`
  // when it finds none.
  size_t skip_written_lines(const EntryBuffer& chunk_entry, size_t from);
  static constexpr size_t kSkipStep = 64;
  size_t skip_step_ = kSkipStep;  // the first step of the next search
  void decode(EntryBuffer& entry) const;
  uint32_t record_number() const;

  static constexpr size_t kLookAhead = 8;  // bytes read beyond a line's window
  RunBuffer<> buffer_;
  EntryOrder order_;
  bool key_order_;                         // the order is the text index order
  std::optional<TextRunWriter> rewriter_;  // for lines taken that are not as written
  std::array<char, kTextRunLineMax> piece_{};

  // The line read last, without its line end: in the read buffer, or in piece_.
  const char* text_ = nullptr;
  size_t length_ = 0;
  const char* key_ = nullptr;
  size_t key_length_ = 0;  // up to a NUL
  bool as_written_ = false;
  bool current_ = false;  // the line read last is not taken yet
  EntryBuffer decoded_;   // the line's entry, for other orders and lines written anew
  bool decoded_current_ = false;
};

class TextRunForm : public RunForm {
 public:
  using RunForm::merge;
  bool merge(const ChunkTable& chunk, EntryOrder order, ReadFile* previous, WriteFile& out,
             RunBlocks* blocks) const override;
};

}  // namespace qz
