#include "generator/index_entry_reader.h"

#include <cstring>

#include "common/index_entry.h"
#include "common/little_endian.h"

namespace qz {

std::string index_entry_text(const uint8_t* entry) {
  using namespace index_layout;
  const int level = static_cast<int8_t>(entry[kLevel]);
  const int flag = static_cast<int8_t>(entry[kEntryFlag]);
  const std::array<char, 4> code = encode_entry_code(level, flag, get_u32(entry, kRecordNumber));
  std::string text(code.data(), code.size());
  // The key ends at its NUL, or at the end of its field when it has none.
  const char* key = reinterpret_cast<const char*>(entry + kKey);
  text.append(key, strnlen(key, kKeyWidth));
  // A code digit of a negative value (from a damaged entry) can be a NUL, which ends the text.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

void read_next_index_entry(RunContext& ctx) {
  EntryState& e = ctx.state.entry;
  ReadFile& index = *ctx.state.files.index_file;

  e.entry_start_pos = static_cast<int32_t>(index.tell());
  size_t got = 0;
  while (got < index_layout::kSize) {
    const size_t n = index.read(e.current_entry + got, index_layout::kSize - got);
    if (n == 0) break;
    got += n;
  }
  e.entry_bytes_read = static_cast<int16_t>(got);

  e.entry_text = index_entry_text(e.current_entry);
  if (got != index_layout::kSize && e.entry_text.size() > 1) e.entry_text.resize(1);

  e.entry_end_pos = static_cast<int32_t>(index.tell());
  if (e.entry_end_pos == e.entry_start_pos) ++e.entry_end_pos;
}

}  // namespace qz
