#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

// DOS text mode over the binary file layer: every line end written becomes CR LF, and on
// reading a CR that stands right before LF is dropped, so CR LF and LF both end a line.
namespace qz {

class TextWriter {
 public:
  explicit TextWriter(WriteFile& file) : file_(file) {}
  // Writes the text, each '\n' as CR LF. Returns false on a write error.
  bool write(std::string_view text);
  // Writes the text and a line end.
  bool write_line(std::string_view text);

 private:
  WriteFile& file_;
  std::string scratch_;
};

class TextReader {
 public:
  explicit TextReader(ReadFile& file) : file_(file) {}
  // Reads one line as C's fgets does into a buffer of max_chars + 1 bytes: at most max_chars
  // characters, ending after the first '\n'. The '\n' (a CR LF read as one '\n') is kept.
  // Returns false when nothing was left to read.
  bool read_piece(std::string& out, size_t max_chars);
  // Reads one whole line of any length, its '\n' kept when the file has one.
  bool read_line(std::string& out) { return read_piece(out, std::string::npos); }

 private:
  // Next byte in text mode, or -1 at the end.
  int next_char();
  int raw_byte();
  int peek_raw();

  ReadFile& file_;
  std::vector<char> buf_ = std::vector<char>(4096);
  size_t pos_ = 0;
  size_t end_ = 0;
};

}  // namespace qz
