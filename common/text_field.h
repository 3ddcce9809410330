#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fixed-width, NUL-terminated text fields of the project records. A field with no NUL inside
// its width ends at the width: all its bytes are taken, none beyond it.
namespace qz {

inline std::string get_text(const uint8_t* rec, size_t off, size_t width) {
  const char* p = reinterpret_cast<const char*>(rec + off);
  size_t n = 0;
  while (n < width && p[n] != '\0') ++n;
  return std::string(p, n);
}

// The same, into a string whose room is kept (for a record decoded again and again).
inline void assign_text(std::string& field, const uint8_t* rec, size_t off, size_t width) {
  const char* p = reinterpret_cast<const char*>(rec + off);
  size_t n = 0;
  while (n < width && p[n] != '\0') ++n;
  field.assign(p, n);
}

// Stores text into its field, NUL-padded. Text longer than width - 1 is cut to fill the field
// without a NUL (callers that must refuse such text check first).
inline void put_text(uint8_t* rec, size_t off, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i) {
    rec[off + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
  }
}

}  // namespace qz
