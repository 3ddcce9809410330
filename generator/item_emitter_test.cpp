#include "generator/item_emitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/index_cursor.h"
#include "generator/testing/run_steps.h"
#include "generator/testing/screens_test_project.h"

namespace qz {
namespace {

using testing::pcx_header;
using testing::ScreensProject;

// Item fragments that name themselves in the main output.
void item_fragments(ScreensProject& p) {
  for (int i = 7; i <= 17; ++i) {
    const std::string name = (i < 10 ? "qzproto.f0" : "qzproto.f1") + std::to_string(i % 10);
    p.fs.files["prog/" + name] = "1   " + name.substr(8) + "\r\n";
  }
}

struct Emitted {
  std::string output;  // what reached the main output
  EmittedItem item;
};

// Emits the project's first entry with the slot cursor at column 3, on a screen without a
// document so far.
Emitted emit_first(ScreensProject& p, bool is_menu_key = false) {
  RunContext& ctx = p.open();
  ScreenPlan plan;
  plan.is_menu_key = is_menu_key;
  testing::read_next_entry(ctx);
  const SlotCursor cursor{0, 3};
  EmittedItem item = emit_item(ctx, plan, cursor, ScreenDocument{});
  return {p.fs.files["P.qzs"], std::move(item)};
}

// Emits the entries one after the other on a screen of no plan.
void emit_each(RunContext& ctx, int count) {
  for (int i = 0; i < count; ++i) emit_item(ctx, ScreenPlan{}, SlotCursor{}, ScreenDocument{});
}

struct KindCase {
  std::string name;
  int32_t viewable_number;  // of the hierarchy record; a positive one names item 1
  std::string key_end;      // "0" for the viewable entry of the node
  std::string pathname;
  std::string hierarchy_icon;
  std::string viewable_icon;
  int16_t rect_x1;
  bool is_menu_key;
  std::string fragment;  // "" for none
  bool slot_back;
};

TEST(ItemEmitter, FragmentByKindOfItem) {
  const std::vector<KindCase> cases = {
      {"no viewable item, rectangle", 0, "", "", "", "", 4, 0, "f07", true},
      {"no viewable item, icon", 0, "", "", "ICON", "", 0, 0, "f08", false},
      {"no viewable item, icon that cannot be read", 0, "", "", "GONE", "", 0, 0, "f09", false},
      {"no viewable item, text", 0, "", "", "", "", 0, 0, "f09", false},
      {"no viewable item on a menu screen", 0, "", "", "", "", 0, 1, "", false},
      {"own fragments, rectangle", -1, "", "", "ICON", "", -3, 0, "f10", true},
      {"own fragments, icon", -1, "", "", "ICON", "", 0, 0, "f11", false},
      {"own fragments, text", -1, "", "", "", "", 0, 1, "f12", false},
      {"no item, rectangle", -5, "", "", "", "", 9, 0, "", true},
      {"no item", -5, "", "", "ICON", "", 0, 0, "", false},
      {"picture", 1, "0", "PIC.PCX", "", "", 0, 0, "f16", true},
      {"picture, small letters", 1, "0", "pic.pcx", "", "", 0, 0, "f16", true},
      {"mixed-case picture is a document", 1, "0", "PIC.Pcx", "", "", 0, 0, "f17", true},
      {"only the extension is a document", 1, "0", ".pcx", "", "", 0, 0, "f17", true},
      {"document", 1, "0", "NOTES.TXT", "", "", 5, 0, "f17", true},
      {"viewable item, rectangle", 1, "", "PIC.PCX", "", "ICON", 2, 0, "f13", true},
      {"viewable item, icon", 1, "", "PIC.PCX", "ICON", "ICON", 0, 0, "f14", false},
      {"viewable item, its own icon missing", 1, "", "PIC.PCX", "ICON", "GONE", 0, 0, "f15", false},
      {"viewable item, text", 1, "", "PIC.PCX", "", "", 0, 0, "f15", false},
  };
  for (const KindCase& c : cases) {
    ScreensProject p;
    item_fragments(p);
    p.fs.files["ICON.PCC"] = pcx_header(32, 32);
    if (c.viewable_number > 0) p.viewable_item(c.pathname, "Label", c.viewable_icon);
    p.entry(p.record("AB", "Name", c.viewable_number, c.hierarchy_icon, c.rect_x1),
            "AB" + c.key_end);
    p.item("AC", "Next");
    const Emitted emitted = emit_first(p, c.is_menu_key);
    EXPECT_EQ(emitted.output, c.fragment.empty() ? "" : c.fragment + "\r\n") << c.name;
    const GenerationState& s = p.ctx->state;
    EXPECT_EQ(emitted.item.took_slot, !c.slot_back) << c.name << ": the slot goes back";
    EXPECT_EQ(emitted.item.document.has_value(), c.fragment == "f17") << c.name;
    EXPECT_EQ(emitted.item.document.value_or(""), c.fragment == "f17" ? c.pathname : "") << c.name;
    // The emitter always moves on to the next entry.
    EXPECT_EQ(s.entry.entry_text.substr(4), "AC") << c.name;
    EXPECT_EQ(p.out.str(), "") << c.name;
  }
}

TEST(ItemEmitter, IconPictureCheck) {
  struct Case {
    std::string name;
    std::string icon;
    std::string label;
    std::string picture_after;
    std::string label_after;
  };
  const std::vector<Case> cases = {
      {"picture found, name completed", "ICON", "", "ICON.PCC", ""},
      {"small letters complete with .pcc", "small", "", "small.pcc", ""},
      {"picture missing: the label is filled from the name", "GONE", "", "", "ViewName"},
      {"picture missing, label kept", "GONE", "Mine", "", "Mine"},
      {"picture of fewer than 128 bytes counts as missing", "SHORT", "", "", "ViewName"},
      {"no picture: the label is left alone", "", "", "", ""},
  };
  for (const Case& c : cases) {
    ScreensProject p;
    item_fragments(p);
    p.fs.files["ICON.PCC"] = pcx_header(32, 32);
    p.fs.files["small.pcc"] = pcx_header(32, 32);
    p.fs.files["SHORT.PCC"] = pcx_header(32, 32).substr(0, 127);
    p.viewable_item("PIC.PCX", c.label, c.icon);
    p.viewable.back().item_name = "ViewName";
    p.entry(p.record("AB", "Name", 1), "AB");
    emit_first(p);
    const ViewableRecord& v = p.ctx->state.item.viewable;
    EXPECT_EQ(v.icon_file, c.picture_after) << c.name;
    EXPECT_EQ(v.label, c.label_after) << c.name;
    // No report is written by the check.
    EXPECT_EQ(p.fs.files.count("P.ERR"), 0u) << c.name;
  }

  // A hierarchy item's label is its name: a missing picture only empties the picture field.
  ScreensProject p;
  item_fragments(p);
  p.entry(p.record("AB", "Name", 0, "GONE"), "AB");
  EXPECT_EQ(emit_first(p).output, "f09\r\n");
  EXPECT_EQ(p.ctx->state.item.hierarchy.icon_file, "");
  EXPECT_EQ(p.ctx->state.item.hierarchy.item_name, "Name");
}

// The picture header must be there whole: a picture cut at any length short of 128 bytes
// counts as missing.
TEST(ItemEmitter, IconPictureCutAtEveryLength) {
  const std::string header = pcx_header(32, 32);
  for (size_t len = 0; len <= header.size(); ++len) {
    ScreensProject p;
    item_fragments(p);
    p.fs.files["ICON.PCC"] = header.substr(0, len);
    p.entry(p.record("AB", "Name", -1, "ICON"), "AB");
    const bool whole = len == header.size();
    EXPECT_EQ(emit_first(p).output, whole ? "f11\r\n" : "f12\r\n") << "length " << len;
    EXPECT_EQ(p.ctx->state.item.hierarchy.icon_file, whole ? "ICON.PCC" : "") << "length " << len;
  }
}

TEST(ItemEmitter, DebugTrace) {
  ScreensProject p;
  item_fragments(p);
  p.viewable_item("NOTES.TXT", "Doc");
  p.viewable.back().item_number = 1;
  p.record("Z", "Skipped");
  p.entry(p.record("AB", "Name", 1), "AB0");
  p.entry(p.record("AC", "Plain"), "AC");
  RunContext& ctx = p.open();
  ctx.state.run.debug_flag = true;
  testing::read_next_entry(ctx);
  emit_each(ctx, 2);
  EXPECT_EQ(p.out.str(),
            "    *** hierarchy ***\n"
            "      *** level 3 ***\n"
            "      *** rec 1 ***\n"
            "      *** WBS AB ***\n"
            "      *** item number hier: 1 - view: 1 ***\n"
            "      *** viewable pathname: NOTES.TXT ***\n"
            "    *** hierarchy ***\n"
            "      *** level 2 ***\n"
            "      *** rec 2 ***\n"
            "      *** WBS AC ***\n");
}

// The trace prints the record number unsigned; the emitter reads without checking.
TEST(ItemEmitter, UncheckedReadsKeepTheRecordAsItWas) {
  ScreensProject p;
  item_fragments(p);
  p.record("AB", "Name");
  p.entry(0xFFFFFFF0u, "AB");
  RunContext& ctx = p.open();
  ctx.state.run.debug_flag = true;
  ctx.state.item.hierarchy.wbs = "KEPT";
  testing::read_next_entry(ctx);
  emit_each(ctx, 1);
  EXPECT_EQ(p.out.str(),
            "    *** hierarchy ***\n"
            "      *** level 2 ***\n"
            "      *** rec 4294967280 ***\n"
            "      *** WBS KEPT ***\n");
  EXPECT_EQ(p.fs.files["P.qzs"], "f09\r\n");
}

// A damaged entry whose code has a NUL digit: the entry text ends there, and "ends in '0'"
// tests the character before the NUL (level -125, record 32: digits 1, 5, NUL, '0'; record
// 3056: digits 1, 5, '0', NUL).
TEST(ItemEmitter, EntryTextEndsAtANulCodeDigit) {
  struct Case {
    uint32_t record;
    bool slot_back;
  };
  for (const Case& c : {Case{32, false}, Case{3056, true}}) {
    ScreensProject p;
    item_fragments(p);
    p.entry(p.record("AB", "Name"), "AB");
    p.index.front().level = -125;
    p.index.front().record_number = c.record;
    EXPECT_EQ(emit_first(p).item.took_slot, !c.slot_back) << "record " << c.record;
  }
}

TEST(ItemFragment, ViewableNumberBelowMinusOneEmitsNothing) {
  GenerationState s;
  for (int32_t n : {-2, -5, -2147483647 - 1}) {
    s.item.hierarchy.viewable_number = n;
    EXPECT_STREQ(item_fragment(s.item, false, false), "") << n;
    EXPECT_STREQ(item_fragment(s.item, false, true), "") << n;
  }
}

// The fragment of a document item reads the item as the screen's document already ("V",
// "O"), whatever the screen had before; any other item's fragment reads the screen's.
TEST(ItemEmitter, TheDocumentItemsOwnFragmentSeesItsDocument) {
  struct Case {
    const char* name;
    const char* key_end;
    const char* before;  // the screen's document so far; nullptr for none
    const char* expected;
  };
  const Case cases[] = {
      {"document item on a screen without one", "0", nullptr, "NOTES.TXT\r\nAB\r\n"},
      {"document item after another", "0", "OLD.TXT", "NOTES.TXT\r\nAB\r\n"},
      {"viewable item button", "", "OLD.TXT", "OLD.TXT\r\nAB\r\n"},
      {"viewable item button without a document", "", nullptr, "\r\n"},
  };
  for (const Case& c : cases) {
    ScreensProject p;
    for (const char* f : {"qzproto.f15", "qzproto.f17"})
      p.fs.files[std::string("prog/") + f] = "1V  \r\n1O  \r\n";
    p.viewable_item("NOTES.TXT", "Label");
    p.entry(p.record("AB", "Name", 1), std::string("AB") + c.key_end);
    RunContext& ctx = p.open();
    testing::read_next_entry(ctx);
    ScreenDocument before;
    if (c.before != nullptr) {
      before.emitted = true;
      before.name = c.before;
    }
    emit_item(ctx, ScreenPlan{}, SlotCursor{}, before);
    EXPECT_EQ(p.fs.files["P.qzs"], c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qz
