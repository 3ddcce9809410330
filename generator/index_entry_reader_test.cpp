/*
 * Checks how index entries are read one after another from an in-memory index file: the text built
 * from each entry, the byte count and the recorded start and end positions. Entries are built as
 * raw bytes and joined into a file image, which a run fixture opens. Each read works on the
 * fixture's shared entry state, so what an earlier read left in the current entry shows through
 * when a later one comes up short. The cases cover whole, damaged, cut and absent entries, and a
 * file repositioned between reads.
 */
#include "generator/index_entry_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/index_entry.h"
#include "common/testing/memory_file_system.h"
#include "generator/testing/recording_display.h"

namespace qz {
namespace {

// Encodes straight into a zero-filled string of exactly one entry's size, so results can be
// concatenated, cut or patched byte by byte to form an index file.
std::string entry_bytes(int level, int flag, uint32_t record, const std::string& key) {
  IndexEntry e;
  e.level = static_cast<int8_t>(level);
  e.entry_flag = static_cast<uint8_t>(flag);
  e.record_number = record;
  e.key = key;
  std::string bytes(index_layout::kSize, '\0');
  encode_index_entry(e, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// A run whose index file holds `index` bytes.
struct ReaderRun {
  testing::MemoryFileSystem fs;
  testing::RecordingDisplay display;
  std::ostringstream out;
  // Built from the three members above, which must stay declared before it because members are
  // initialised in declaration order.
  RunContext ctx{fs, display, out, {}};

  explicit ReaderRun(const std::string& index) {
    fs.files["P.qze"] = index;
    ctx.state.files.index_file = fs.open_read("P.qze");
  }
  EntryState& entry() { return ctx.state.entry; }
  std::string current_entry() const {
    return std::string(reinterpret_cast<const char*>(ctx.state.entry.current_entry),
                       index_layout::kSize);
  }
};

TEST(IndexEntryReader, EntryTextIsTheEntryCodeFollowedByTheKey) {
  struct Case {
    const char* name;
    std::string entry;
    std::string text;
  };
  std::string no_nul_in_key = entry_bytes(1, 0, 0, "A");
  // Overwrites the whole key field, terminator included, so only the field width can stop the key.
  std::memset(no_nul_in_key.data() + index_layout::kKey, 'K', index_layout::kKeyWidth);
  std::string negative_level = entry_bytes(1, 0, 0, "A");
  // The byte 0xff reads back as -1, because the reader takes level and flag as signed 8-bit
  // values.
  negative_level[index_layout::kLevel] = '\xff';
  std::string negative_flag = entry_bytes(1, 0, 0, "A");
  negative_flag[index_layout::kEntryFlag] = '\xff';
  // Codes are base-64 digits added to '0', highest first. Level 3 with record 5 gives 300005,
  // whose digits 1, 9, 15, 37 print as "19?U".
  const Case cases[] = {
      {"level 3 record 5", entry_bytes(3, 0, 5, "ABC"), "19?UABC"},
      {"level 2 flag 1 record 17", entry_bytes(2, 1, 17, "12"), "Vj?A12"},
      {"empty key first record", entry_bytes(0, 0, 0, ""), "0000"},
      {"key of 100 characters", entry_bytes(100, 0, 0, std::string(100, 'z')),
       "V9J0" + std::string(100, 'z')},
      {"key field without NUL ends at its width", no_nul_in_key,
       "0HJP" + std::string(index_layout::kKeyWidth, 'K')},
      // level -1: v = -100000, digits taken with the sign of v
      {"negative level", negative_level, std::string("0\x18\x16\x10", 4) + "A"},
      // flag -1 with level 1: v = 100000 - 10000000 = -9900000, whose second digit is a NUL
      {"negative flag", negative_flag, "\x0b"},
      // v = -48: the last digit is 0x30 - 48, a NUL, which ends the text
      {"code digit that is a NUL", entry_bytes(0, 0, 0xFFFFFFD0u, "AB"), "000"},
  };
  for (const Case& c : cases) {
    // A fresh run per case keeps bytes of one entry from reaching the next, and makes positions 0
    // and 108 hold for each.
    ReaderRun run(c.entry);
    read_next_index_entry(run.ctx);
    EXPECT_EQ(run.entry().entry_text, c.text) << c.name;
    EXPECT_EQ(run.entry().entry_bytes_read, 108) << c.name;
    EXPECT_EQ(run.entry().entry_start_pos, 0) << c.name;
    EXPECT_EQ(run.entry().entry_end_pos, 108) << c.name;
  }
}

TEST(IndexEntryReader, WalksTheFileAndKeepsTheLastEntryAtItsEnd) {
  const std::string first = entry_bytes(1, 0, 0, "A");
  const std::string second = entry_bytes(1, 1, 3, "B");
  ReaderRun run(first + second);

  read_next_index_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "0HJPA");
  read_next_index_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "VQdSB");
  EXPECT_EQ(run.entry().entry_start_pos, 108);
  EXPECT_EQ(run.entry().entry_end_pos, 216);

  read_next_index_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_bytes_read, 0);
  // Nothing was delivered, so the text is rebuilt from the second entry still in the buffer,
  // "VQdSB", and cut to one character.
  EXPECT_EQ(run.entry().entry_text, "V");
  EXPECT_EQ(run.current_entry(), second);
  EXPECT_EQ(run.entry().entry_start_pos, 216);
  EXPECT_EQ(run.entry().entry_end_pos, 217);  // the file length + 1
}

TEST(IndexEntryReader, EmptyIndexFile) {
  ReaderRun run("");
  read_next_index_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_bytes_read, 0);
  EXPECT_EQ(run.entry().entry_start_pos, 0);
  EXPECT_EQ(run.entry().entry_end_pos, 1);
  // With no entry ever read, this is the first code digit of the current entry's initial content.
  EXPECT_EQ(run.entry().entry_text, "0");
}

TEST(IndexEntryReader, RereadsFromWhereTheCallerPutTheFile) {
  const std::string first = entry_bytes(1, 0, 0, "A");
  const std::string second = entry_bytes(1, 0, 1, "B");
  ReaderRun run(first + second);
  read_next_index_entry(run.ctx);
  read_next_index_entry(run.ctx);
  // The reader takes its start from the file's own position, so seeking is enough to reread an
  // entry.
  run.ctx.state.files.index_file->seek(0);
  read_next_index_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "0HJPA");
  EXPECT_EQ(run.entry().entry_start_pos, 0);
  EXPECT_EQ(run.entry().entry_end_pos, 108);
}

TEST(IndexEntryReader, EntryCutAtEveryLength) {
  const std::string first = entry_bytes(3, 0, 5, "ABC");
  const std::string second = entry_bytes(2, 1, 17, "12");
  // Runs from 1 to 107 bytes; 0 would be a plain end of file and 108 a whole entry.
  for (size_t k = 1; k < index_layout::kSize; ++k) {
    const std::string name = "second entry cut to " + std::to_string(k) + " bytes";
    ReaderRun run(first + second.substr(0, k));
    read_next_index_entry(run.ctx);
    read_next_index_entry(run.ctx);
    EXPECT_EQ(run.entry().entry_bytes_read, static_cast<int16_t>(k)) << name;
    EXPECT_EQ(run.entry().entry_start_pos, 108) << name;
    EXPECT_EQ(run.entry().entry_end_pos, static_cast<int32_t>(108 + k)) << name;
    // The bytes the read missed keep the first entry's content.
    const std::string merged = second.substr(0, k) + first.substr(k);
    EXPECT_EQ(run.current_entry(), merged) << name;
    // The expected character is computed from the merged bytes, since the cut may fall between or
    // inside the fields that make up the code.
    EXPECT_EQ(run.entry().entry_text,
              index_entry_text(reinterpret_cast<const uint8_t*>(merged.data())).substr(0, 1))
        << name;
    read_next_index_entry(run.ctx);
    EXPECT_EQ(run.entry().entry_bytes_read, 0) << name;
    // The read at the end starts at 108 + k and moves nowhere, so the end position is pushed one
    // past the start.
    EXPECT_EQ(run.entry().entry_end_pos, static_cast<int32_t>(108 + k + 1)) << name;
  }
}

}  // namespace
}  // namespace qz
