#include "generator/index_cursor.h"

#include <cstring>

#include "common/index_entry.h"
#include "common/little_endian.h"
#include "common/record_file.h"
#include "generator/endings.h"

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

void read_next_index_entry(EntryState& e, ReadFile& index) {
  e.entry_start_pos = static_cast<int32_t>(index.tell());
  const size_t got = read_up_to(index, e.current_entry, index_layout::kSize);
  e.entry_bytes_read = static_cast<int16_t>(got);

  e.entry_text = index_entry_text(e.current_entry);
  if (got != index_layout::kSize && e.entry_text.size() > 1) e.entry_text.resize(1);

  e.entry_end_pos = static_cast<int32_t>(index.tell());
  if (e.entry_end_pos == e.entry_start_pos) ++e.entry_end_pos;
}

void refresh_entry_code(EntryState& entry_state, ItemState& item) {
  const uint8_t* entry = entry_state.current_entry;
  const int32_t level = static_cast<int8_t>(entry[index_layout::kLevel]);
  const int32_t flag = static_cast<int8_t>(entry[index_layout::kEntryFlag]);
  const uint32_t record_number = get_u32(entry, index_layout::kRecordNumber);

  // The value in signed 32-bit arithmetic, wrapping as the 32-bit sum does.
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(level * 100000) +
                                   static_cast<uint32_t>(flag * 10000000) + record_number);
  std::string& text = entry_state.entry_text;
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
  item.item_level = static_cast<int8_t>(level);
  item.item_record_number = record_number;
}

namespace {

// Puts the `got` bytes a read delivered into `record`: the bytes it did not deliver keep what
// the record held. A read that delivered nothing leaves the record as it was.
template <size_t kSize, class Record>
void take_delivered_bytes(Record& record, uint8_t (&bytes)[kSize], size_t got,
                          void (*encode)(const Record&, uint8_t*),
                          void (*decode)(const uint8_t*, Record&)) {
  if (got == 0) return;
  if (got < kSize) {
    uint8_t before[kSize];
    encode(record, before);
    std::memcpy(before, bytes, got);
    std::memcpy(bytes, before, kSize);
  }
  decode(bytes, record);
}

}  // namespace

size_t load_hierarchy_record(ReadFile& hierarchy_file, ItemState& item) {
  uint8_t bytes[hierarchy_layout::kSize];
  const size_t got = read_hierarchy_record(hierarchy_file, item.item_record_number, bytes);
  take_delivered_bytes<hierarchy_layout::kSize, HierarchyRecord>(
      item.hierarchy, bytes, got, encode_hierarchy_record, decode_hierarchy_record_into);
  return got;
}

size_t load_viewable_record(ReadFile& viewable_file, int32_t n, ItemState& item) {
  uint8_t bytes[viewable_layout::kSize];
  const size_t got = read_viewable_record(viewable_file, n, bytes);
  take_delivered_bytes<viewable_layout::kSize, ViewableRecord>(
      item.viewable, bytes, got, encode_viewable_record,
      [](const uint8_t* b, ViewableRecord& r) { r = decode_viewable_record(b); });
  return got;
}

void read_and_check_records(const OpenFiles& files, EntryState& entry, ItemState& item,
                            bool& damaged_data, const Endings& endings) {
  refresh_entry_code(entry, item);

  // Generation goes on with what the record held; the run ends as one that met damaged data.
  if (load_hierarchy_record(*files.hierarchy_file, item) < hierarchy_layout::kSize) {
    endings.out << "ERROR trying to read HIERARCHY FILE\n\n";
    damaged_data = true;
  }

  const int32_t n = item.hierarchy.viewable_number;
  if (n > 0) {
    // A position at or past the end of the file reads nothing: the item cannot be reached.
    if (load_viewable_record(*files.viewable_file, n, item) < viewable_layout::kSize) {
      raise_damaged_files_alert(endings);
    }
    if (item.viewable.item_number != n) raise_damaged_files_alert(endings);
    if (item.viewable.flags & kViewableDamagedFlag) raise_damaged_files_alert(endings);
  }
}

}  // namespace qz
