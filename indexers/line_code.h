#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/index_entry.h"

// Entry codes of text-form lines. The values the text form carries (flag 0, level 0 to 99,
// record number below 100000) give a value below 64^4, whose code is just its four base-64
// digits from '0'; a code of four digits decodes the same way. These are computed here
// directly, once per line of every pass; anything else goes through the general entry code.
namespace qz {

inline void put_line_code(int level, uint32_t record_number, char* out) {
  if (level >= 0 && level < 100 && record_number < 100000) {
    const uint32_t v = static_cast<uint32_t>(level) * 100000 + record_number;
    out[0] = static_cast<char>(0x30 + (v >> 18));
    out[1] = static_cast<char>(0x30 + ((v >> 12) & 63));
    out[2] = static_cast<char>(0x30 + ((v >> 6) & 63));
    out[3] = static_cast<char>(0x30 + (v & 63));
    return;
  }
  const auto code = encode_entry_code(level, 0, record_number);
  for (size_t i = 0; i < 4; ++i) out[i] = code[i];
}

// Decodes a code of four base-64 digits directly; false (and out untouched) when the first
// four characters are not all digits or fewer than four are given.
inline bool get_direct_line_code(const char* line, size_t length, EntryCode& out) {
  if (length < 4) return false;
  uint32_t v = 0;
  bool digits = true;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t d = static_cast<uint32_t>(static_cast<unsigned char>(line[i])) - 0x30;
    digits = digits && d < 64;
    v = (v << 6) | (d & 63);
  }
  if (!digits) return false;
  out.entry_flag = static_cast<int>(v / 10000000);
  v -= static_cast<uint32_t>(out.entry_flag) * 10000000;
  out.level = static_cast<int>(v / 100000);
  out.record_number = v - static_cast<uint32_t>(out.level) * 100000;
  return true;
}

inline EntryCode get_line_code(const char* line, size_t length) {
  EntryCode c;
  if (get_direct_line_code(line, length, c)) return c;
  return decode_entry_code(std::string_view(line, length));
}

}  // namespace qz
