/*
 * Writes a key by copying a prebuilt fill over the whole field and then the text over its start,
 * so nothing of an earlier key remains.
 */
#include "indexers/entry_buffer.h"

namespace qz {
namespace {

// 100 '+' characters and a NUL, copied into a key field before the key.
struct FillText {
  std::array<uint8_t, index_layout::kKeyWidth> bytes{};
  FillText() {
    bytes.fill(static_cast<uint8_t>(index_layout::kFill));
    bytes.back() = 0;
  }
};
const FillText kFillText;

}  // namespace

void EntryBuffer::set_key(const char* text, size_t length) {
  uint8_t* field = &bytes_[index_layout::kKey];
  std::memcpy(field, kFillText.bytes.data(), kFillText.bytes.size());
  const size_t n = length < index_layout::kMaxKeyLength ? length : index_layout::kMaxKeyLength;
  std::memcpy(field, text, n);
  field[n] = 0;
}

void EntryBuffer::set_key(const char* text, size_t length, char last) {
  set_key(text, length);
  const size_t n = length < index_layout::kMaxKeyLength ? length : index_layout::kMaxKeyLength;
  // A 99-character text puts the extra character at offset 99 and its NUL on the field's last
  // byte; a 100-character text drops the extra character.
  if (n < index_layout::kMaxKeyLength) {
    bytes_[index_layout::kKey + n] = static_cast<uint8_t>(last);
    bytes_[index_layout::kKey + n + 1] = 0;
  }
}

}  // namespace qz
