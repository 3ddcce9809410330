/*
 * Translates line ends between text and the binary file layer. Reading goes through one buffer:
 * raw_byte refills it, next_char folds CR LF, and read_piece gathers characters.
 */
#include "text_file.h"

namespace qz {

bool TextWriter::write(std::string_view text) {
  scratch_.clear();
  for (char c : text) {
    if (c == '\n') scratch_ += '\r';
    scratch_ += c;
  }
  return file_.write(scratch_.data(), scratch_.size());
}

bool TextWriter::write_line(std::string_view text) {
  bool ok = write(text);
  return file_.write("\r\n", 2) && ok;
}

int TextReader::raw_byte() {
  if (pos_ == end_) {
    end_ = file_.read(buf_.data(), buf_.size());
    pos_ = 0;
    if (end_ == 0) return -1;
  }
  return static_cast<unsigned char>(buf_[pos_++]);
}

int TextReader::peek_raw() {
  int c = raw_byte();
  // Stepping back is safe even after a refill, since raw_byte has just moved pos_ past this byte.
  if (c >= 0) --pos_;
  return c;
}

int TextReader::next_char() {
  int c = raw_byte();
  // In CR CR LF only the second CR is dropped.
  if (c == '\r' && peek_raw() == '\n') c = raw_byte();
  return c;
}

bool TextReader::read_piece(std::string& out, size_t max_chars) {
  out.clear();
  while (out.size() < max_chars) {
    int c = next_char();
    if (c < 0) break;
    out += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !out.empty();
}

}  // namespace qz
