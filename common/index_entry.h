#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The index entry of a .qze file and its four-character entry code.
namespace qz {

namespace index_layout {
inline constexpr size_t kSize = 108;
inline constexpr size_t kLevel = 0;
inline constexpr size_t kReserved = 1;
inline constexpr size_t kRecordNumber = 2;
inline constexpr size_t kEntryFlag = 6;
inline constexpr size_t kKey = 7, kKeyWidth = 101;
inline constexpr size_t kMaxKeyLength = 100;
inline constexpr char kFill = '+';
}  // namespace index_layout

struct IndexEntry {
  int8_t level = 0;
  uint32_t record_number = 0;
  uint8_t entry_flag = 0;
  std::string key;
};

// Writes the 108-byte binary form: every key byte after the key's NUL up to offset 106 is '+',
// offset 107 is NUL, the reserved byte is 0. The key must hold at most 100 characters.
void encode_index_entry(const IndexEntry& entry, uint8_t* out);

// Reads the binary form; the key ends at its NUL or at the end of its field.
IndexEntry decode_index_entry(const uint8_t* in);

// Four characters from '0' carrying level, flag and record number in base 64, the most
// significant digit first. Only the value modulo 64^4 is represented.
std::array<char, 4> encode_entry_code(int level, int entry_flag, uint32_t record_number);

struct EntryCode {
  int level = 0;
  int entry_flag = 0;
  uint32_t record_number = 0;
};
// Decodes the first four characters of code; characters missing from a short code count as '0'.
EntryCode decode_entry_code(std::string_view code);

}  // namespace qz
