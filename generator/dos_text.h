#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "common/file_system.h"

// Text written as a DOS text file holds it, without a text writer of its own for every line:
// each '\n' becomes CR LF, and the bytes of one call reach the file in one write.
namespace qz {

// `text` with every '\n' as CR LF, into `out` (emptied first; its room is kept for the next
// call).
inline void to_dos_text(std::string_view text, std::string& out) {
  out.clear();
  for (;;) {
    const void* found = text.empty() ? nullptr : std::memchr(text.data(), '\n', text.size());
    if (!found) {
      out.append(text);
      return;
    }
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    out.append(text.data(), at);
    out.append("\r\n", 2);
    text.remove_prefix(at + 1);
  }
}

// Writes `text` to `file` with every '\n' as CR LF, in one write. Returns false on a write
// error.
inline bool write_dos_text(WriteFile& file, std::string_view text) {
  thread_local std::string converted;
  to_dos_text(text, converted);
  return file.write(converted.data(), converted.size());
}

}  // namespace qz
