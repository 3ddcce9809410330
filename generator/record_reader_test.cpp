#include "generator/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_exit.h"
#include "generator/screens_test_project.h"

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
    validating_record_reader(ctx);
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
    validating_record_reader(ctx);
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
    validating_record_reader(ctx);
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
