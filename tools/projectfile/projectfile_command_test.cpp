#include "tools/projectfile/projectfile_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/testing/memory_file_system.h"
#include "tools/projectfile/testing/memory_file_replacer.h"

namespace qz::projectfile {
namespace {

using qz::testing::MemoryFileSystem;
using testing::MemoryFileReplacer;

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun run(MemoryFileSystem& fs, const std::vector<std::string>& args) {
  MemoryFileReplacer replacer(fs);
  std::ostringstream out, err;
  const int status = run_projectfile(args, fs, replacer, out, err);
  return {status, out.str(), err.str()};
}

constexpr const char* kTry = "Try 'projectfile --help' for more information.\n";

TEST(ProjectfileCommand, WrongCommandLinesEndWithStatus1) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"pack"}, "pack needs DESCRIPTION.json and BASE"},
      {{"pack", "d.json"}, "pack needs DESCRIPTION.json and BASE"},
      {{"pack", "d.json", "p", "q"}, "pack needs DESCRIPTION.json and BASE"},
      {{"dump"}, "dump needs BASE"},
      {{"dump", "p", "q"}, "dump needs BASE"},
      {{"unpack", "p"}, "unknown command 'unpack'"},
      {{"dump", "-v", "p"}, "unknown option '-v'"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    const CommandRun r = run(fs, c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "projectfile: " + c.message + "\n" + kTry) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_TRUE(fs.files.empty()) << name;
  }
}

TEST(ProjectfileCommand, HelpGoesToStandardOutput) {
  for (const auto& args : {std::vector<std::string>{"--help"}, {"pack", "--help"}, {"-h"}}) {
    MemoryFileSystem fs;
    const CommandRun r = run(fs, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: projectfile pack DESCRIPTION.json BASE\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST(ProjectfileCommand, FaultsOfTheDescriptionAreListedWithItsName) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 4, "screen_height_px": 480},
                          "hierarchy": [{"wbs": "1", "hot_key": "ab"}]})";
  const CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "projectfile: d.json: settings: screen_width_px: 4 pixels, at least 8 needed\n"
            "projectfile: d.json: hierarchy item 1 (WBS \"1\"): hot_key: one character or none "
            "expected, got \"ab\"\n");
  EXPECT_EQ(fs.files.size(), 1u);
}

TEST(ProjectfileCommand, ARecordTheGeneratorTakesForDamagedIsWrittenWithAWarning) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
                          "viewable_items": [{"item_number": 2}]})";
  const CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "projectfile: warning: d.json: viewable item 1: item_number 2 is not its position; "
            "the generator takes the record for damaged\n");
  EXPECT_EQ(fs.files["p.qzv"].size(), 228u);
}

TEST(ProjectfileCommand, MissingFilesEndWithStatus2) {
  MemoryFileSystem fs;
  CommandRun r = run(fs, {"pack", "d.json", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "projectfile: can't open d.json\n");
  r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "projectfile: can't open p.qzh\n");
  EXPECT_EQ(r.out, "");
}

TEST(ProjectfileCommand, PackThenDumpThenPackGivesTheSameFiles) {
  MemoryFileSystem fs;
  fs.files["d.json"] = R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
                          "hierarchy": [{"wbs": "1", "item_name": "Größe", "viewable_number": 1}],
                          "viewable_items": [{"pathname": "A.PCX", "hot_key": "a"}]})";
  ASSERT_EQ(run(fs, {"pack", "d.json", "p"}).status, 0);
  const CommandRun dumped = run(fs, {"dump", "p"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  fs.files["again.json"] = dumped.out;
  ASSERT_EQ(run(fs, {"pack", "again.json", "q"}).status, 0);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(fs.files[std::string("q") + ext], fs.files[std::string("p") + ext]) << ext;
  }
}

TEST(ProjectfileCommand, DumpWarnsOfWhatItCannotShow) {
  MemoryFileSystem fs;
  fs.files["p.qzh"] = std::string(341, '\0');
  fs.files["p.qzv"] = "";
  fs.files["p.qzg"] = std::string(18, '\0');
  const CommandRun r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "projectfile: warning: p.qzh: the last 1 bytes are not a whole 340-byte record and "
            "are not shown\n");
  EXPECT_NE(r.out.find("\"hierarchy\""), std::string::npos);
}

TEST(ProjectfileCommand, AnUnreadableIndexStopsTheDump) {
  MemoryFileSystem fs;
  fs.files["p.qzh"] = "";
  fs.files["p.qzv"] = "";
  fs.files["p.qzg"] = std::string(18, '\0');
  fs.files["p.qze"] = "??";
  const CommandRun r = run(fs, {"dump", "p"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "projectfile: p.qze: neither a binary nor a text index\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace qz::projectfile
