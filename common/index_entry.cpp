/*
 * Converts index entries to and from their 108-byte binary form, and packs level, flag and record
 * number into a four-character code and back. The two forms are independent of each other. The
 * binary functions check no buffer size, so the caller provides kSize bytes.
 */
#include "index_entry.h"

#include <cstring>

#include "little_endian.h"

namespace qz {

using namespace index_layout;

void encode_index_entry(const IndexEntry& e, uint8_t* out) {
  out[kLevel] = static_cast<uint8_t>(e.level);
  out[kReserved] = 0;
  put_u32(out, kRecordNumber, e.record_number);
  out[kEntryFlag] = e.entry_flag;
  std::memset(out + kKey, kFill, kKeyWidth - 1);
  out[kKey + kKeyWidth - 1] = 0;
  // A longer key is cut to 100 characters, which keeps the NUL written below inside the field: at
  // n = 100 it falls on offset 107, the field's last byte.
  const size_t n = e.key.size() < kMaxKeyLength ? e.key.size() : kMaxKeyLength;
  std::memcpy(out + kKey, e.key.data(), n);
  out[kKey + n] = 0;
}

IndexEntry decode_index_entry(const uint8_t* in) {
  IndexEntry e;
  e.level = static_cast<int8_t>(in[kLevel]);
  e.record_number = get_u32(in, kRecordNumber);
  e.entry_flag = in[kEntryFlag];
  const char* key = reinterpret_cast<const char*>(in + kKey);
  size_t n = 0;
  while (n < kKeyWidth && key[n] != '\0') ++n;
  e.key.assign(key, n);
  return e;
}

std::array<char, 4> encode_entry_code(int level, int entry_flag, uint32_t record_number) {
  // The value is a signed 32-bit sum, digits taken with C's remainder and division.
  const int64_t sum = int64_t{level} * 100000 + int64_t{entry_flag} * 10000000 +
                      static_cast<int64_t>(record_number);
  // Going through uint32_t makes a sum outside 32 bits wrap instead of overflowing.
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(sum));
  std::array<char, 4> code{};
  // Fills the code from its last character. Level 3, flag 0, record 5 gives 300005, whose
  // remainders are 37, 15, 9 and 1: "19?U".
  for (int k = 0; k < 4; ++k) {
    const int32_t d = v % 64;
    v = (v - d) / 64;
    code[3 - k] = static_cast<char>(0x30 + d);
  }
  return code;
}

EntryCode decode_entry_code(std::string_view code) {
  int32_t v = 0;
  // The cast to unsigned char keeps a digit at 207 or less, so four of them cannot overflow `v`.
  for (size_t i = 0; i < 4; ++i) {
    const int digit = i < code.size() ? static_cast<unsigned char>(code[i]) - 0x30 : 0;
    v = v * 64 + digit;
  }
  EntryCode c;
  // Undoes the sum from the largest weight down, so a part that outgrew its weight moves into the
  // next: level 0 with record 100000 reads back as level 1, record 0.
  c.entry_flag = v / 10000000;
  v -= c.entry_flag * 10000000;
  c.level = v / 100000;
  c.record_number = static_cast<uint32_t>(v - c.level * 100000);
  return c;
}

}  // namespace qz
