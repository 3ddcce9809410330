#include "generator/index_cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/index_entry.h"
#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "generator/testing/recording_display.h"
#include "generator/testing/run_steps.h"
#include "generator/testing/screens_test_project.h"

namespace qz {
namespace {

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
  std::memset(no_nul_in_key.data() + index_layout::kKey, 'K', index_layout::kKeyWidth);
  std::string negative_level = entry_bytes(1, 0, 0, "A");
  negative_level[index_layout::kLevel] = '\xff';
  std::string negative_flag = entry_bytes(1, 0, 0, "A");
  negative_flag[index_layout::kEntryFlag] = '\xff';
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
    ReaderRun run(c.entry);
    testing::read_next_entry(run.ctx);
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

  testing::read_next_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "0HJPA");
  testing::read_next_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "VQdSB");
  EXPECT_EQ(run.entry().entry_start_pos, 108);
  EXPECT_EQ(run.entry().entry_end_pos, 216);

  testing::read_next_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_bytes_read, 0);
  EXPECT_EQ(run.entry().entry_text, "V");
  EXPECT_EQ(run.current_entry(), second);
  EXPECT_EQ(run.entry().entry_start_pos, 216);
  EXPECT_EQ(run.entry().entry_end_pos, 217);  // the file length + 1
}

TEST(IndexEntryReader, EmptyIndexFile) {
  ReaderRun run("");
  testing::read_next_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_bytes_read, 0);
  EXPECT_EQ(run.entry().entry_start_pos, 0);
  EXPECT_EQ(run.entry().entry_end_pos, 1);
  EXPECT_EQ(run.entry().entry_text, "0");
}

TEST(IndexEntryReader, RereadsFromWhereTheCallerPutTheFile) {
  const std::string first = entry_bytes(1, 0, 0, "A");
  const std::string second = entry_bytes(1, 0, 1, "B");
  ReaderRun run(first + second);
  testing::read_next_entry(run.ctx);
  testing::read_next_entry(run.ctx);
  run.ctx.state.files.index_file->seek(0);
  testing::read_next_entry(run.ctx);
  EXPECT_EQ(run.entry().entry_text, "0HJPA");
  EXPECT_EQ(run.entry().entry_start_pos, 0);
  EXPECT_EQ(run.entry().entry_end_pos, 108);
}

TEST(IndexEntryReader, EntryCutAtEveryLength) {
  const std::string first = entry_bytes(3, 0, 5, "ABC");
  const std::string second = entry_bytes(2, 1, 17, "12");
  for (size_t k = 1; k < index_layout::kSize; ++k) {
    const std::string name = "second entry cut to " + std::to_string(k) + " bytes";
    ReaderRun run(first + second.substr(0, k));
    testing::read_next_entry(run.ctx);
    testing::read_next_entry(run.ctx);
    EXPECT_EQ(run.entry().entry_bytes_read, static_cast<int16_t>(k)) << name;
    EXPECT_EQ(run.entry().entry_start_pos, 108) << name;
    EXPECT_EQ(run.entry().entry_end_pos, static_cast<int32_t>(108 + k)) << name;
    // The bytes the read missed keep the first entry's content.
    const std::string merged = second.substr(0, k) + first.substr(k);
    EXPECT_EQ(run.current_entry(), merged) << name;
    EXPECT_EQ(run.entry().entry_text,
              index_entry_text(reinterpret_cast<const uint8_t*>(merged.data())).substr(0, 1))
        << name;
    testing::read_next_entry(run.ctx);
    EXPECT_EQ(run.entry().entry_bytes_read, 0) << name;
    EXPECT_EQ(run.entry().entry_end_pos, static_cast<int32_t>(108 + k + 1)) << name;
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(EntryCodeRefresh, RewritesTheCodeAndCopiesLevelAndRecord) {
  struct Case {
    std::string name;
    int8_t level;
    uint8_t flag;
    uint32_t record;
    std::string text_before;
    std::string text_after;
  };
  const std::vector<Case> cases = {
      {"level 3, flag 0, record 5", 3, 0, 5, "????ABC", "19?UABC"},
      {"level 2, flag 1, record 17", 2, 1, 17, "0000AB", "Vj?AAB"},
      {"level 0, record 0: four zeros", 0, 0, 0, "xxxx", "0000"},
      {"an unchanged entry leaves the text unchanged", 3, 0, 5, "19?UABC", "19?UABC"},
      // Only v modulo 64^4 is represented: record 2^24 + 1 codes as record 1.
      {"a record number past the code's range", 0, 0, 16777217, "....K", "0001K"},
      // A negative value gives digits below '0', the remainder taking the sign of v.
      {"a negative level", -1, 0, 0, "....",
       std::string{'0', static_cast<char>('0' - 24), static_cast<char>('0' - 26),
                   static_cast<char>('0' - 32)}},
      // A code digit of NUL (digit -48 of a damaged entry) ends the text as read; writing the
      // same code again leaves it there, so the last character stays the one before the NUL.
      {"a NUL digit third, then '0'", -125, 0, 32, "\x01\x05", "\x01\x05"},
      {"'0' third, then a NUL digit", -125, 0, 3056,
       "\x01\x05"
       "0",
       "\x01\x05"
       "0"},
      // The one character kept at the end of the index has the rest of the code and the key
      // behind it: writing the code over it brings them back.
      {"the text cut to one character", 3, 0, 5, "1", "19?UK"},
  };
  for (const Case& c : cases) {
    GenerationState s;
    IndexEntry e{c.level, c.record, c.flag, "K"};
    encode_index_entry(e, s.entry.current_entry);
    s.entry.entry_text = c.text_before;
    refresh_entry_code(s.entry, s.item);
    EXPECT_EQ(s.entry.entry_text, c.text_after) << c.name;
    EXPECT_EQ(s.item.item_level, c.level) << c.name;
    EXPECT_EQ(s.item.item_record_number, c.record) << c.name;
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using testing::ScreensProject;

constexpr char kHierarchyError[] = "ERROR trying to read HIERARCHY FILE\n\n";

// Runs the validating record reader on the first index entry; returns the exit status when
// the run ended, -1 when it went on.
int read_first(ScreensProject& p, bool spawned = true) {
  RunContext& ctx = p.open();
  ctx.state.run.spawned_flag = spawned;
  encode_index_entry(p.index.front(), ctx.state.entry.current_entry);
  ctx.state.entry.entry_text = "0000";
  try {
    testing::read_and_check(ctx);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return -1;
}

TEST(ValidatingRecordReader, LoadsBothRecords) {
  ScreensProject p;
  const int32_t v = p.viewable_item("DOC.TXT", "Doc");
  p.record("A", "Alpha");
  const uint32_t rec = p.record("B", "Beta", v);
  p.entry(rec, "B");
  EXPECT_EQ(read_first(p), -1);
  EXPECT_EQ(p.ctx->state.item.hierarchy.wbs, "B");
  EXPECT_EQ(p.ctx->state.item.viewable.pathname, "DOC.TXT");
  EXPECT_EQ(p.ctx->state.item.item_record_number, 1u);
  EXPECT_EQ(p.out.str(), "");
}

TEST(ValidatingRecordReader, NoViewableItemLeavesTheViewableRecordAlone) {
  for (int32_t number : {0, -1, -5}) {
    ScreensProject p;
    p.viewable_item("DOC.TXT", "Doc");
    p.entry(p.record("A", "Alpha", number), "A");
    p.fs.files["P.qzv"] = "";  // never read
    RunContext& ctx = p.open();
    ctx.state.item.viewable.pathname = "KEPT";
    encode_index_entry(p.index.front(), ctx.state.entry.current_entry);
    ctx.state.entry.entry_text = "0000A";
    testing::read_and_check(ctx);
    EXPECT_EQ(ctx.state.item.viewable.pathname, "KEPT") << "viewable_number " << number;
  }
}

// A text field whose first bytes (those before `len`, the field starting at `offset`) come
// from `now`, NUL included, and whose other bytes are those of `before`.
std::string overlaid(const std::string& now, const std::string& before, size_t offset, size_t len) {
  std::string field = before + std::string(64, '\0');
  const std::string fresh = now + '\0';
  for (size_t i = 0; i < fresh.size() && offset + i < len; ++i) field[i] = fresh[i];
  return field.substr(0, field.find('\0'));
}

// A hierarchy record beyond the end of the file, or cut short, is reported and the run goes
// on with what the record buffer holds: the bytes delivered over the record as it was.
TEST(ValidatingRecordReader, ShortHierarchyRecordAtEveryLength) {
  ScreensProject base;
  base.entry(base.record("AB", "Alpha"), "AB");
  base.open();
  const std::string whole = base.fs.files["P.qzh"];
  for (size_t len = 0; len <= whole.size(); ++len) {
    ScreensProject p;
    p.entry(p.record("AB", "Alpha"), "AB");
    p.fs.files["P.qzh"] = whole.substr(0, len);
    RunContext& ctx = p.open();
    ctx.state.item.hierarchy.wbs = "OLDWBS";
    ctx.state.item.hierarchy.item_name = "OLDNAME";
    encode_index_entry(p.index.front(), ctx.state.entry.current_entry);
    ctx.state.entry.entry_text = "0000AB";
    testing::read_and_check(ctx);
    const HierarchyRecord& h = ctx.state.item.hierarchy;
    if (len == whole.size()) {
      EXPECT_EQ(p.out.str(), "") << "length " << len;
      EXPECT_EQ(h.item_name, "Alpha") << "length " << len;
      continue;
    }
    EXPECT_EQ(p.out.str(), kHierarchyError) << "length " << len;
    EXPECT_EQ(h.wbs, overlaid("AB", "OLDWBS", 0, len)) << "length " << len;
    EXPECT_EQ(h.item_name, overlaid("Alpha", "OLDNAME", hierarchy_layout::kItemName, len))
        << "length " << len;
  }
}

TEST(ValidatingRecordReader, RecordNumberFarBeyondTheEnd) {
  ScreensProject p;
  p.record("A", "Alpha");
  p.entry(0xFFFFFFFFu, "A");
  EXPECT_EQ(read_first(p), -1);
  EXPECT_EQ(p.out.str(), kHierarchyError);
  EXPECT_EQ(p.ctx->state.item.item_record_number, 0xFFFFFFFFu);
}

TEST(ValidatingRecordReader, DamagedViewableItemsEndTheRun) {
  struct Case {
    std::string name;
    int32_t viewable_number;
    int32_t stored_number;
    uint8_t flags;
  };
  const std::vector<Case> cases = {
      {"intact", 1, 1, 0},
      {"other flags are fine", 1, 1, static_cast<uint8_t>(0xFF & ~0x40)},
      {"wrong item number", 1, 2, 0},
      {"damaged flag", 1, 1, 0x40},
      {"beyond the end of the file", 2, 1, 0},
      {"far beyond the end", 0x7FFFFFFF, 1, 0},
  };
  for (const Case& c : cases) {
    for (bool spawned : {true, false}) {
      ScreensProject p;
      p.viewable_item("DOC.TXT", "Doc", "", c.flags);
      p.viewable.back().item_number = c.stored_number;
      p.entry(p.record("A", "Alpha", c.viewable_number), "A");
      const bool intact = c.name == "intact" || c.name == "other flags are fine";
      // A spawned run ends with status 2; an interactive one through the alert's finish.
      EXPECT_EQ(read_first(p, spawned), intact ? -1 : 2) << c.name << (spawned ? " spawned" : "");
      EXPECT_EQ(p.out.str(), "") << c.name;
    }
  }
}

TEST(ValidatingRecordReader, ViewableRecordCutAtEveryLength) {
  ScreensProject base;
  base.viewable_item("DOC.TXT", "Doc");
  base.open();
  const std::string whole = base.fs.files["P.qzv"];
  for (size_t len = 0; len <= whole.size(); ++len) {
    ScreensProject p;
    p.viewable_item("DOC.TXT", "Doc");
    p.entry(p.record("A", "Alpha", 1), "A");
    p.fs.files["P.qzv"] = whole.substr(0, len);
    EXPECT_EQ(read_first(p), len == whole.size() ? -1 : 2) << "length " << len;
  }
}

}  // namespace
}  // namespace qz
