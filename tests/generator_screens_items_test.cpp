// End-to-end runs of `generator`: every kind of hierarchy item through a whole run, damaged
// viewable items, and hierarchy records beyond the end of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generator_screens_fixture.h"

namespace qz::testing {
namespace {

// The item lines of the output (item fragments write their number and the WBS code).
Lines item_lines(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.size() > 4 && l[0] == 'f' && l[3] == ' ') {
      const int n = std::stoi(l.substr(1, 2));
      if (n >= 7 && n <= 17) out.push_back(l);
    }
  }
  return out;
}

struct KindCase {
  std::string name;
  int32_t viewable_number;  // a positive one names viewable item 1
  std::string pathname;
  std::string hierarchy_icon;
  std::string viewable_icon;
  int16_t rect_x1;
  Lines items;  // on the top-level screen, then on the node's own screen
};

TEST(GeneratorItems, EveryKindThroughARun) {
  const std::vector<KindCase> cases = {
      // viewable_number 0: the node's menu entry stands alone on its own screen.
      {"0, text", 0, "", "", "", 0, {"f09 A"}},
      {"0, icon", 0, "", "ICON", "", 0, {"f08 A", "f08 A"}},
      {"0, icon that cannot be read", 0, "", "GONE", "", 0, {"f09 A"}},
      {"0, rectangle", 0, "", "", "", 20, {"f07 A", "f07 A"}},
      {"-1, text", -1, "", "", "", 0, {"f12 A"}},
      {"-1, icon", -1, "", "ICON", "", 0, {"f11 A"}},
      {"-1, rectangle", -1, "", "ICON", "", 20, {"f10 A"}},
      {"-5: nothing", -5, "", "ICON", "", 0, {}},
      // A positive number: the node's own viewable entry opens its screen.
      {"picture", 1, "SHOW.PCX", "", "", 0, {"f15 A", "f16 A"}},
      {"document", 1, "NOTES.TXT", "", "", 0, {"f15 A", "f17 A"}},
      {"viewable icon", 1, "NOTES.TXT", "", "ICON", 0, {"f14 A", "f17 A"}},
      {"viewable item, rectangle", 1, "SHOW.PCX", "", "ICON", 20, {"f13 A", "f16 A"}},
  };
  for (const KindCase& c : cases) {
    ScreensRun run;
    write_file(run.dir.file("ICON.PCC"), pcx_header(40, 40));
    if (c.viewable_number > 0) run.viewable(c.pathname, "Label", c.viewable_icon);
    run.item("A", "Alpha", c.viewable_number, c.hierarchy_icon, c.rect_x1);
    ASSERT_TRUE(run.write()) << c.name;
    const ProgramRun r = run.generate();
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.output, "") << c.name;
    const Lines lines = run.output();
    EXPECT_EQ(item_lines(lines), c.items) << c.name;
    // A document item leads its screen to the document fragment.
    const bool document = c.pathname == "NOTES.TXT";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "f19"), document ? 1 : 0) << c.name;
  }
}

TEST(GeneratorItems, MissingIconIsReportedOnceAndTheItemIsAButton) {
  ScreensRun run;
  run.item("A", "Alpha", -1, "GONE");
  ASSERT_TRUE(run.write());
  EXPECT_EQ(run.generate().status, 0);
  EXPECT_EQ(item_lines(run.output()), (Lines{"f12 A"}));
  const Lines report = text_lines(read_file(run.dir.file("P.ERR")));
  ASSERT_EQ(report.size(), 6u);
  EXPECT_EQ(report[5].substr(0, 20), "Hierarchy           ");
}

// An icon picture whose name leads to anything but a regular file is a picture that cannot be
// read: a FIFO with no writer, a folder, a link to a device. Opening it never blocks (the run is
// given ten seconds) and the item is reported and shown as a button, as a missing picture is.
TEST(GeneratorItems, IconPicturesThatAreNotFilesCannotBeRead) {
  ScreensRun run;
  run.item("A", "Alpha", -1, "FIFO");
  run.item("B", "Beta", -1, "FOLDER");
  run.item("C", "Gamma", -1, "DEVICE");
  ASSERT_TRUE(run.write());
  ASSERT_EQ(::mkfifo(run.dir.file("FIFO.PCC").c_str(), 0644), 0);
  std::filesystem::create_directory(run.dir.file("FOLDER.PCC"));
  std::filesystem::create_symlink("/dev/zero", run.dir.file("DEVICE.PCC"));
  for (const std::vector<std::string>& mode : {Lines{"/SPAWNED"}, Lines{}}) {
    RunOptions options;
    options.cwd = run.dir.path();
    std::vector<std::string> args = {"10", run.program()};
    args.insert(args.end(), mode.begin(), mode.end());
    args.push_back("P");
    const ProgramRun r = run_program("/usr/bin/timeout", args, options);
    ASSERT_EQ(r.status, 0) << "status 124: the run blocked";
    EXPECT_EQ(item_lines(run.output()), (Lines{"f12 A", "f12 B", "f12 C"}));
    const std::string report = read_file(run.dir.file("P.ERR"));
    for (const char* name : {"FIFO.PCC", "FOLDER.PCC", "DEVICE.PCC"}) {
      EXPECT_NE(report.find(name), std::string::npos) << name;
    }
  }
}

struct DamageCase {
  std::string name;
  int32_t viewable_number;
  int32_t stored_number;
  uint8_t flags;
};

const std::vector<DamageCase> kDamage = {
    {"wrong item number", 1, 7, 0},
    {"damaged flag", 1, 1, 0x40},
    {"beyond the end of the file", 3, 1, 0},
};

TEST(GeneratorItems, DamagedViewableItemSpawnedEndsWithStatus2) {
  for (const DamageCase& c : kDamage) {
    ScreensRun run;
    run.item("A", "Alpha");
    run.viewable("NOTES.TXT", "Doc");
    run.viewables.back().item_number = c.stored_number;
    run.viewables.back().flags = c.flags;
    run.item("B", "Beta", c.viewable_number);
    ASSERT_TRUE(run.write()) << c.name;
    write_file(run.base() + ".qzs", "the last good application");
    const ProgramRun r = run.generate();
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.output, "") << c.name;
    EXPECT_EQ(run.output_bytes(), "the last good application") << c.name;
  }
}

TEST(GeneratorItems, DamagedViewableItemInteractiveShowsTheAlert) {
  for (const DamageCase& c : kDamage) {
    ScreensRun run;
    run.viewable("NOTES.TXT", "Doc");
    run.viewables.back().item_number = c.stored_number;
    run.viewables.back().flags = c.flags;
    run.item("A", "Alpha", c.viewable_number);
    ASSERT_TRUE(run.write()) << c.name;
    const std::string log = run.dir.file("display.log");
    const ProgramRun r = run.generate({}, "", {{"QZ_DISPLAY_LOG", log}});
    EXPECT_EQ(r.status, 2) << c.name;
    const Lines calls = text_lines(read_file(log));
    ASSERT_GE(calls.size(), 3u) << c.name;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "1F BH=26 BL=0 CX=80 DX=7"), 1) << c.name;
    EXPECT_EQ(calls.back(), "09 status=2") << c.name;
  }
}

// An entry whose record lies beyond the end of the hierarchy file is reported once, when the
// planner reads it, and generation goes on with the record that was read last (the trace shows
// which); the run then ends as one that met damaged data, with status 2, and the last good
// application stays in place.
TEST(GeneratorItems, RecordBeyondTheEndOfTheHierarchyFile) {
  struct Case {
    const char* name;
    size_t hierarchy_bytes;
    Lines wbs_traced;
  };
  const Case cases[] = {
      {"record 1 cut short", 340 + 100, {"      *** WBS A ***", "      *** WBS B ***"}},
      {"record 1 missing", 340, {"      *** WBS A ***", "      *** WBS A ***"}},
  };
  for (const Case& c : cases) {
    ScreensRun run;
    run.item("A", "Alpha");
    run.item("B", "Beta");
    ASSERT_TRUE(run.write()) << c.name;
    const std::string h = read_file(run.base() + ".qzh");
    write_file(run.base() + ".qzh", h.substr(0, c.hierarchy_bytes));
    write_file(run.base() + ".qzs", "the last good application");

    ProgramRun r = run.generate();
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.output, "ERROR trying to read HIERARCHY FILE\n\n") << c.name;
    EXPECT_EQ(run.output_bytes(), "the last good application") << c.name;

    const std::string log = run.dir.file("display.log");
    r = run.generate({"/debug"}, "", {{"QZ_DISPLAY_LOG", log}});
    EXPECT_EQ(r.status, 2) << c.name;
    Lines traced;
    for (const std::string& line : text_lines(r.output)) {
      if (line.find("*** WBS") != std::string::npos) traced.push_back(line);
    }
    EXPECT_EQ(traced, c.wbs_traced) << c.name;
    EXPECT_EQ(text_lines(read_file(log)).back(), "09 status=2") << c.name;
    EXPECT_EQ(run.output_bytes(), "the last good application") << c.name;
  }
}

}  // namespace
}  // namespace qz::testing
