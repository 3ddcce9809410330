#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/index_entry.h"
#include "common/little_endian.h"

// One index entry buffer of the sort and merge engine: the 108-byte binary form of an index
// entry, its fields read and written at their offsets. The buffer always holds the entry as
// the binary form writes it (reserved byte 0, '+' after the key's NUL), so an entry is written
// as its bytes stand, whether a record step made it or it was read back from a run. The key
// field always holds a NUL at its last byte, so a key is at most 100 characters and always
// NUL-terminated.
namespace qz {

class EntryBuffer {
 public:
  // An entry of level 0, record 0, flag 0 and the empty key, in its written form.
  EntryBuffer() { set_key("", 0); }

  int8_t level() const { return static_cast<int8_t>(bytes_[index_layout::kLevel]); }
  uint32_t record_number() const { return get_u32(bytes_.data(), index_layout::kRecordNumber); }
  uint8_t entry_flag() const { return bytes_[index_layout::kEntryFlag]; }
  const char* key() const { return reinterpret_cast<const char*>(&bytes_[index_layout::kKey]); }
  // Measures the key: for the few places that need its length.
  size_t key_length() const { return std::strlen(key()); }

  void set_level(int8_t level) { bytes_[index_layout::kLevel] = static_cast<uint8_t>(level); }
  void set_record_number(uint32_t n) { put_u32(bytes_.data(), index_layout::kRecordNumber, n); }
  void set_entry_flag(uint8_t flag) { bytes_[index_layout::kEntryFlag] = flag; }
  // Fills the key field with '+' and writes the key (cut at 100 characters) and its NUL over
  // the start of it. The length is the text's as measured by the caller, who knows it: the key
  // is not measured again. A NUL inside the text still ends the key there (the bytes after it
  // are then the text's, not the fill).
  void set_key(const char* text, size_t length);
  // As set_key, with one more character after the text (the second entry's "/" or "0"); the
  // text holds no NUL.
  void set_key(const char* text, size_t length, char last);

  // The 108 bytes, as written to and read from a binary run. Bytes placed there are taken as
  // the binary form wrote them: a key written by set_key always ends inside its field.
  const uint8_t* bytes() const { return bytes_.data(); }
  uint8_t* bytes() { return bytes_.data(); }
  // After raw bytes were placed in the buffer: restores the NUL at the key field's last byte,
  // so that a key without a NUL inside its field ends there.
  void terminate_key() { bytes_[index_layout::kKey + index_layout::kKeyWidth - 1] = 0; }

 private:
  std::array<uint8_t, index_layout::kSize> bytes_{};
};

}  // namespace qz
