#include "generator/screen_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "generator/index_cursor.h"
#include "generator/testing/run_steps.h"
#include "generator/testing/screens_test_project.h"

namespace qz {
namespace {

using testing::pcx_header;
using testing::ScreensProject;

std::string fragment_name(int i) {
  return (i < 10 ? "qzproto.f0" : "qzproto.f1") + std::to_string(i % 10);
}

// Fragments that name themselves: one line to the main output, and for the screen's own
// fragments one line to the screen side file.
void screen_fragments(ScreensProject& p) {
  for (int i = 2; i <= 19; ++i) {
    const std::string short_name = fragment_name(i).substr(8);
    std::string text = "1   " + short_name + "\n";
    if (i == 3 || i == 4 || i == 5 || i == 6) text += "2   " + short_name + " side\n";
    p.fs.files["prog/" + fragment_name(i)] = text;
  }
}

// The screen loop of the driver: every screen until the index is used up.
void generate_all(RunContext& ctx) {
  testing::read_next_entry(ctx);
  while (ctx.state.entry.entry_bytes_read == 108) generate_screen(ctx);
}

// The main output as lines, CR LF taken off.
std::vector<std::string> output_lines(ScreensProject& p) {
  std::vector<std::string> lines;
  const std::string& text = p.fs.files["P.qzs"];
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(GenerateScreen, FragmentsInTheirOrderAndTheSideFileBehind) {
  ScreensProject p;
  screen_fragments(p);
  for (char c : std::string("ABC")) p.item(std::string(1, c), "Name");
  p.fs.files["prog/qzproto.f06"] = "1   f06\n1@  \n";  // and the screen's name
  RunContext& ctx = p.open();
  generate_all(ctx);
  EXPECT_EQ(output_lines(p), (Lines{"f04", "f05", "f09", "f09", "f09", "f03", "f04 side",
                                    "f05 side", "f03 side", "f06", "start_up"}));
  EXPECT_EQ(ctx.state.output.main_lines_written, 11u);
  EXPECT_EQ(ctx.state.counters.screen_number, 2);
  // The side file keeps the last screen's deferred lines; none is open between screens.
  EXPECT_EQ(p.fs.files["P.qzt"], "f04 side\r\nf05 side\r\nf03 side\r\n");
  EXPECT_EQ(ctx.state.output.side_file, nullptr);
}

TEST(GenerateScreen, ScreenWithoutRowsShowsItsFirstEntryAlone) {
  ScreensProject p;
  screen_fragments(p);
  p.entry(p.record("A", "Menu", -1), "A/");
  p.item("B", "Other");
  RunContext& ctx = p.open();
  generate_all(ctx);
  EXPECT_EQ(output_lines(p),
            (Lines{"f04", "f12", "f03", "f04 side", "f03 side", "f06",  //
                   "f04", "f05", "f09", "f03", "f04 side", "f05 side", "f03 side", "f06"}));
  EXPECT_EQ(ctx.state.counters.screen_number, 3);
}

TEST(GenerateScreen, ContinuationPagesAndDocuments) {
  ScreensProject p;
  screen_fragments(p);
  p.fs.files["I.PCC"] = pcx_header(100, 100);  // twenty to a screen
  const int32_t doc = p.viewable_item("NOTES.TXT", "Notes");
  p.entry(p.record("A", "Node", doc), "A0");
  for (int i = 0; i < 22; ++i) p.item("A" + std::string(1, static_cast<char>('a' + i)), "N", "I");
  // The screen's closing fragment names the screen and its document.
  p.fs.files["prog/qzproto.f06"] = "1   f06\n1@  \n1V  document \n";
  RunContext& ctx = p.open();
  generate_all(ctx);
  const Lines lines = output_lines(p);
  // First screen: below the viewable item there is no room for a row of pictures, so it
  // holds the document alone and leads to a following page (f18, then f19 for the document).
  // Second screen: twenty pictures and a following page without document (f02). Third: the
  // last two, no following page.
  Lines trailers;
  for (const std::string& l : lines) {
    if (l == "f02" || l == "f18" || l == "f19" || l == "f03" || l == "f04") trailers.push_back(l);
  }
  EXPECT_EQ(trailers, (Lines{"f04", "f18", "f19", "f03", "f04", "f02", "f03", "f04", "f03"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "f17"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "f08"), 22);
  EXPECT_EQ(ctx.state.counters.group_page, 0);
  // Each screen's document is its own: the first shows the document, the last none.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "document NOTES.TXT"), 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "PNN_A");
  EXPECT_EQ(lines.back(), "document ");
}

TEST(GenerateScreen, FollowingPageWithoutDocument) {
  ScreensProject p;
  screen_fragments(p);
  p.fs.files["W.PCC"] = pcx_header(600, 440);
  p.item("Aa", "AB");
  p.item("Ab", "Wide", "W");
  RunContext& ctx = p.open();
  generate_all(ctx);
  EXPECT_EQ(output_lines(p),
            (Lines{"f04", "f05", "f09", "f02", "f03", "f04 side", "f05 side", "f03 side", "f06",
                   // The wide item does not fit even alone: its row emits
                   // nothing, so it is emitted on its own.
                   "f04", "f05", "f08", "f02", "f03", "f04 side", "f05 side", "f03 side", "f06"}));
  EXPECT_EQ(ctx.state.counters.screen_number, 3);
}

TEST(GenerateScreen, DebugTrace) {
  ScreensProject p;
  screen_fragments(p);
  p.item("A", "Alpha");
  p.entry(p.record("B", "Menu", -1), "B/");
  RunContext& ctx = p.open();
  ctx.state.run.debug_flag = true;
  generate_all(ctx);
  EXPECT_EQ(p.out.str(),
            "*** screen1 ***\n"
            "  *** row0 ***\n"
            "    *** hierarchy ***\n"
            "      *** level 1 ***\n"
            "      *** rec 0 ***\n"
            "      *** WBS A ***\n"
            "*** screen2 ***\n"
            "    *** hierarchy ***\n"
            "      *** level 2 ***\n"
            "      *** rec 1 ***\n"
            "      *** WBS B ***\n");
}

// An index cut at any length: every whole entry is emitted, a partial one never.
TEST(GenerateScreen, IndexCutAtEveryLength) {
  ScreensProject base;
  for (char c : std::string("ABC")) base.item(std::string(1, c), "Name");
  const std::string index = base.index_bytes();
  for (size_t len = 0; len <= index.size(); ++len) {
    ScreensProject p;
    screen_fragments(p);
    for (char c : std::string("ABC")) p.item(std::string(1, c), "Name");
    p.fs.files["P.qze"] = index.substr(0, len);
    RunContext& ctx = p.open();
    generate_all(ctx);
    const size_t whole = len / 108;
    Lines expected;
    if (whole > 0) {
      expected = {"f04", "f05"};
      expected.insert(expected.end(), whole, "f09");
      expected.insert(expected.end(), {"f03", "f04 side", "f05 side", "f03 side", "f06"});
    }
    EXPECT_EQ(output_lines(p), expected) << "length " << len;
    EXPECT_EQ(ctx.state.counters.screen_number, whole > 0 ? 2 : 1) << "length " << len;
  }
}

// A writer whose writes or whose close fail, as on a full disk.
class FailingWriter : public WriteFile {
 public:
  FailingWriter(std::unique_ptr<WriteFile> inner, bool fail_writes)
      : inner_(std::move(inner)), fail_writes_(fail_writes) {}
  bool write(const void* buf, size_t n) override { return !fail_writes_ && inner_->write(buf, n); }
  bool close() override {
    inner_->close();
    return false;
  }
  bool commit() override { return close(); }

 private:
  std::unique_ptr<WriteFile> inner_;
  bool fail_writes_;
};

// A file system that refuses to create, open or write the named file.
class RefusingFileSystem : public testing::MemoryFileSystem {
 public:
  std::string refuse_create, refuse_open, fail_close, fail_writes;
  std::unique_ptr<WriteFile> create(const std::string& name) override {
    if (name == refuse_create) return nullptr;
    if (name == fail_close || name == fail_writes) {
      return std::make_unique<FailingWriter>(MemoryFileSystem::create(name), name == fail_writes);
    }
    return MemoryFileSystem::create(name);
  }
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    if (name == refuse_create) return nullptr;
    if (name == fail_close || name == fail_writes) {
      return std::make_unique<FailingWriter>(MemoryFileSystem::replace(name), name == fail_writes);
    }
    return MemoryFileSystem::replace(name);
  }
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    if (name == refuse_open) return nullptr;
    return MemoryFileSystem::open_read(name);
  }
};

TEST(GenerateScreen, SideFileThatCannotBeOpened) {
  struct Case {
    std::string name;
    bool on_create;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"for writing", true, "Can't open P.qzt\n\n"},
      {"again for reading", false, "Error has occurred trying to open P.qzt for reading\n\n"},
  };
  for (const Case& c : cases) {
    RefusingFileSystem fs;
    ScreensProject p;
    screen_fragments(p);
    p.item("A", "Alpha");
    p.open();
    // The same project over the refusing file system.
    fs.files = p.fs.files;
    RunContext ctx{fs, p.display, p.out, {}};
    ctx.state.run.project_base_name = "P";
    ctx.state.run.program_directory = "prog/";
    ctx.state.run.spawned_flag = true;
    ctx.state.files.hierarchy_file = fs.open_read("P.qzh");
    ctx.state.files.viewable_file = fs.open_read("P.qzv");
    ctx.state.files.index_file = fs.open_read("P.qze");
    ctx.state.output.main_output = fs.create("P.qzs");
    ctx.state.output.main_output_name = "P.qzs";
    ctx.state.setup.settings = p.ctx->state.setup.settings;
    ctx.state.setup.geometry = p.ctx->state.setup.geometry;
    (c.on_create ? fs.refuse_create : fs.refuse_open) = "P.qzt";
    int status = -1;
    try {
      generate_all(ctx);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(p.out.str().substr(0, c.message.size()), c.message) << c.name;
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Write errors met by the append: the side file that was not written whole, or the main
// output that cannot take the side file's lines. The fragments write only to the side file,
// so the append is the first writer of the main output.
TEST(AppendScreenSideFile, WriteErrorsEndTheRunThroughTheFatalPause) {
  struct Case {
    std::string name;
    bool side_file;  // else the main output
    std::string message;
  };
  const std::vector<Case> cases = {
      {"side file not written whole", true, "Error writing P.qzt\n\n"},
      {"main output full", false, "Error writing P.qzs\n\n"},
  };
  for (const Case& c : cases) {
    RefusingFileSystem fs;
    (c.side_file ? fs.fail_close : fs.fail_writes) = c.side_file ? "P.qzt" : "P.qzs";
    for (int i = 2; i <= 19; ++i) fs.files["prog/" + fragment_name(i)] = "2   side\n";
    ScreensProject p;
    p.item("A", "Alpha");
    p.open();
    for (const char* f : {"P.qzh", "P.qzv", "P.qze"}) fs.files[f] = p.fs.files[f];
    RunContext ctx{fs, p.display, p.out, {}};
    GenerationState& s = ctx.state;
    s.run = p.ctx->state.run;
    s.run.spawned_flag = true;
    s.files.hierarchy_file = fs.open_read("P.qzh");
    s.files.viewable_file = fs.open_read("P.qzv");
    s.files.index_file = fs.open_read("P.qze");
    s.output.main_output = fs.create("P.qzs");
    s.output.main_output_name = "P.qzs";
    s.setup.settings = p.ctx->state.setup.settings;
    s.setup.geometry = p.ctx->state.setup.geometry;
    int status = -1;
    try {
      generate_all(ctx);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(p.out.str().substr(0, c.message.size()), c.message) << c.name;
  }
}

}  // namespace
}  // namespace qz
