#include "generator/entry_code_refresh.h"

#include <cstring>

#include "common/little_endian.h"

namespace qz {

void entry_code_refresh(GenerationState& state) {
  const uint8_t* entry = state.entry.current_entry;
  const int32_t level = static_cast<int8_t>(entry[index_layout::kLevel]);
  const int32_t flag = static_cast<int8_t>(entry[index_layout::kEntryFlag]);
  const uint32_t record_number = get_u32(entry, index_layout::kRecordNumber);

  // The value in signed 32-bit arithmetic, wrapping as the 32-bit sum does.
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(level * 100000) +
                                   static_cast<uint32_t>(flag * 10000000) + record_number);
  std::string& text = state.entry.entry_text;
  if (text.size() < 4) {
    // A text that ends inside the code (the one character kept at the end of the index, or a
    // code digit of NUL from a damaged entry) still has the rest of the code and the key of the
    // current entry behind its end in the entry text buffer; the four digits are written over
    // that buffer, not appended.
    const char* key = reinterpret_cast<const char*>(entry + index_layout::kKey);
    text.resize(4);
    text.append(key, strnlen(key, index_layout::kKeyWidth));
  }
  for (int i = 0; i < 4; ++i) {
    const int32_t d = v % 64;  // takes the sign of v
    v = (v - d) / 64;
    text[3 - i] = static_cast<char>('0' + d);
  }
  // A digit of NUL ends the text there, as it did when the entry was read.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  state.item.item_level = static_cast<int8_t>(level);
  state.item.item_record_number = record_number;
}

}  // namespace qz
