#include "tools/projectfile/document_text.h"

#include <cstring>

namespace qz::projectfile {

bool document_text(const uint8_t* bytes, size_t size, std::string& text) {
  text.clear();
  if (size > kMaxDocumentBytes) return false;
  // A NUL anywhere in the file, after a Ctrl-Z too, marks a file that is not text.
  if (size > 0 && std::memchr(bytes, 0, size) != nullptr) return false;
  size_t column = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = bytes[i];
    if (b == 0x1A) break;
    if (b == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    if (b == '\n') {
      text += '\n';
      column = 0;
    } else if (b == '\t') {
      const size_t to = (column / 8 + 1) * 8;
      text.append(to - column, ' ');
      column = to;
    } else {
      text += static_cast<char>(b);
      ++column;
    }
  }
  return true;
}

}  // namespace qz::projectfile
