#include "tools/projectfile/document_text.h"

#include <cstring>

namespace qz::projectfile {
namespace {

// The length of the UTF-8 sequence at `i` (1 for ASCII), or 0 when it is malformed.
size_t utf8_sequence(const uint8_t* bytes, size_t size, size_t i) {
  const uint8_t b = bytes[i];
  if (b < 0x80) return 1;
  size_t length = 0;
  uint32_t c = 0;
  uint32_t least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, c = b & 0x1Fu, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, c = b & 0x0Fu, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, c = b & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > size) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (bytes[i + k] & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool utf8_document(const uint8_t* bytes, size_t size) {
  const void* end = size > 0 ? std::memchr(bytes, 0x1A, size) : nullptr;
  if (end != nullptr) size = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes);
  bool multibyte = false;
  for (size_t i = 0; i < size;) {
    const size_t length = utf8_sequence(bytes, size, i);
    if (length == 0) return false;
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

bool document_text(const uint8_t* bytes, size_t size, std::string& text) {
  text.clear();
  if (size > kMaxDocumentBytes) return false;
  // A NUL anywhere in the file, after a Ctrl-Z too, marks a file that is not text.
  if (size > 0 && std::memchr(bytes, 0, size) != nullptr) return false;
  // In UTF-8 text the bytes after the first of a character take no column of their own.
  const bool utf8 = utf8_document(bytes, size);
  // A byte order mark is no character of the text (the browser drops it too).
  const bool mark = utf8 && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  size_t column = 0;
  for (size_t i = mark ? 3 : 0; i < size; ++i) {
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
      if (!utf8 || (b & 0xC0) != 0x80) ++column;
    }
  }
  return true;
}

}  // namespace qz::projectfile
