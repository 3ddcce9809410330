// End-to-end runs of `projectfile`: the sample description packed, dumped and packed again
// gives the same files byte for byte; a dump shows the index in either form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/hierarchy_record.h"
#include "common/index_entry.h"
#include "common/testing/temp_dir.h"
#include "common/viewable_record.h"
#include "run_program.h"

namespace qz::testing {
namespace {

// Checks that pack and dump are inverses: project files turned into a JSON description and packed
// again must come back byte for byte. The fixture packs the sample into a fresh folder before each
// test, and the tests then dump it, or files they encode themselves, and compare the results by
// extension. The later tests put an index file beside the project, written by hand or by the index
// builders, and check how dump lists it; pack takes such a description but writes no index.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs projectfile in `dir`, standard error captured apart from standard output.
Outcome projectfile(const TempDir& dir, const std::vector<std::string>& args) {
  // The program path becomes $0 of the script and the arguments "$@", so names with spaces arrive
  // whole; exec makes the status that of projectfile itself.
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" 2>\"$QZ_STDERR_FILE\"",
                                         program_path("projectfile")};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = dir.path();
  options.env["QZ_STDERR_FILE"] = dir.file("stderr.txt");
  const ProgramRun run = run_program("/bin/sh", shell_args, options);
  Outcome outcome{run.status, run.output, read_file(dir.file("stderr.txt"))};
  // Removed after each run, so that the folder holds just the project's files and a later run
  // can't be read with old messages.
  std::filesystem::remove(dir.file("stderr.txt"));
  return outcome;
}

// The files pack writes. The index, .qze, is left out because pack doesn't make one.
const char* const kExtensions[] = {".qzh", ".qzv", ".qzg"};

// Gives each test its own folder with a packed project "sample" in it, so a test may add or
// replace files there freely.
class ProjectfileRoundTrip : public ::testing::Test {
 protected:
  // This is done in SetUp and not in a constructor because ASSERT_ macros need a function
  // returning void; when one fails here, the test body is not run.
  void SetUp() override {
    // The sample's pictures and documents beside it, where pack looks for them.
    for (const auto& e : std::filesystem::directory_iterator(source_path("examples"))) {
      // Descriptions and scripts are skipped. copy_file takes regular files and throws on a
      // folder, so the examples folder has to stay flat.
      if (e.path().extension() != ".json" && e.path().extension() != ".sh") {
        std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
      }
    }
    const Outcome packed =
        projectfile(dir, {"pack", source_path("examples/sample.json"), "sample"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    // A picture that is not found makes pack warn, so an empty standard error also shows that the
    // copies above were complete.
    ASSERT_EQ(packed.err, "");
  }
  // The description comes back in `out`, ready to be written to a file and packed.
  Outcome dump(const std::string& base) { return projectfile(dir, {"dump", base}); }
  TempDir dir;
};

TEST_F(ProjectfileRoundTrip, DumpThenPackReproducesTheSampleByteForByte) {
  const Outcome dumped = dump("sample");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  write_file(dir.file("dumped.json"), dumped.out);
  const Outcome again = projectfile(dir, {"pack", "dumped.json", "again"});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const char* ext : kExtensions) {
    const std::string original = read_file(dir.file(std::string("sample") + ext));
    // Without this check two empty files would count as a successful round trip.
    EXPECT_FALSE(original.empty()) << ext;
    EXPECT_EQ(read_file(dir.file(std::string("again") + ext)), original) << ext;
  }
  EXPECT_EQ(dump("again").out, dumped.out) << "a dump of the repacked files is the same text";
}

// A project whose text fields fill their widths without a NUL (the programs read such a field
// to its width), and a deleted record whose WBS code fills its 102 bytes: dump then pack gives
// the same files byte for byte.
TEST_F(ProjectfileRoundTrip, FieldsThatFillTheirWidthsComeBackWhole) {
  // Room for two records, filled with NULs. The encoders write through a raw pointer and can't
  // grow the string, so it must have its full size beforehand.
  std::string qzh(2 * hierarchy_layout::kSize, '\0');
  HierarchyRecord deleted;
  // One character and a filler one shorter than the field add up to exactly its width, leaving no
  // NUL at the end.
  deleted.wbs = "0" + std::string(hierarchy_layout::kWbsWidth - 1, 'D');
  deleted.viewable_number = 0;
  encode_hierarchy_record(deleted, reinterpret_cast<uint8_t*>(qzh.data()));
  HierarchyRecord full;
  full.wbs = "1";
  full.viewable_number = 1;
  full.item_name = std::string(hierarchy_layout::kItemNameWidth, 'n');
  full.icon_file = std::string(hierarchy_layout::kIconFileWidth, 'i');
  // The last byte lies outside ASCII. In code page 437 it is ß, which takes two bytes in the UTF-8
  // of the dump, so the text is longer there than the field is wide; a width checked in UTF-8
  // bytes would refuse it.
  full.extra_text_1 = std::string(hierarchy_layout::kExtraTextWidth - 1, 'x') + "\xE1";
  full.extra_text_2 = std::string(hierarchy_layout::kExtraTextWidth, 'y');
  // The second record starts right after the first, at offset kSize.
  encode_hierarchy_record(full, reinterpret_cast<uint8_t*>(qzh.data()) + hierarchy_layout::kSize);
  std::string qzv(viewable_layout::kSize, '\0');
  ViewableRecord view;
  view.item_number = 1;
  // The four characters of ".PCX" are taken off the filler, so that the whole path fills the field
  // to its last byte.
  view.pathname = std::string(viewable_layout::kPathnameWidth - 4, 'P') + ".PCX";
  view.label = std::string(viewable_layout::kLabelWidth, 'l');
  view.icon_file = std::string(viewable_layout::kIconFileWidth, 'c');
  view.item_name = std::string(viewable_layout::kItemNameWidth, 'm');
  encode_viewable_record(view, reinterpret_cast<uint8_t*>(qzv.data()));
  write_file(dir.file("full.qzh"), qzh);
  write_file(dir.file("full.qzv"), qzv);
  // The settings hold none of the text fields under test, so the sample's are good enough.
  write_file(dir.file("full.qzg"), read_file(dir.file("sample.qzg")));

  const Outcome dumped = dump("full");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  write_file(dir.file("full.json"), dumped.out);
  // The pictures the records name are not there: pack warns of them, and writes them as given.
  const Outcome again = projectfile(dir, {"pack", "full.json", "again"});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const char* ext : kExtensions) {
    EXPECT_EQ(read_file(dir.file(std::string("again") + ext)),
              read_file(dir.file(std::string("full") + ext)))
        << ext;
  }
}

// Pins the layout of the packed files with numbers written out here, so that a change made alike
// in pack and dump, which a round trip can't see, is still noticed.
TEST_F(ProjectfileRoundTrip, TheSampleHasItsRecordsAndSettings) {
  EXPECT_EQ(read_file(dir.file("sample.qzh")).size(), 37u * 340);
  EXPECT_EQ(read_file(dir.file("sample.qzv")).size(), 4u * 228);
  const std::string settings = read_file(dir.file("sample.qzg"));
  ASSERT_EQ(settings.size(), 18u);
  // The numbers are stored low byte first: 640 is 0x80 then 0x02, and 128 + 2 * 256 = 640. The
  // casts matter because char may be signed, and 0x80 would then be read as -128.
  EXPECT_EQ(static_cast<uint8_t>(settings[10]) | static_cast<uint8_t>(settings[11]) << 8, 640);
  EXPECT_EQ(static_cast<uint8_t>(settings[12]) | static_cast<uint8_t>(settings[13]) << 8, 480);
  EXPECT_GT(settings[9], 0) << "viewable_picture_pages";
  const std::string dumped = dump("sample").out;
  for (const char* expected :
       {R"("item_name": "Cäcilie")", R"("item_name": "Queen Élise")", R"("wbs": "1K")",
        R"("pathname": "HARBOUR.PCX")", R"("rect_x2": 570)", R"("hot_key": "?")"}) {
    EXPECT_NE(dumped.find(expected), std::string::npos) << expected;
  }
  // The text is stored in code page 437: ä is byte 0x84.
  EXPECT_NE(read_file(dir.file("sample.qzh"))
                .find("C\x84"
                      "cilie"),
            std::string::npos);
}

// The entries are out of key order on purpose of the check: dump must list them as they are
// stored. Record numbers count from 0, so 36 is the last of the sample's 37 records.
TEST_F(ProjectfileRoundTrip, ABinaryIndexIsListedAndIgnoredByPack) {
  std::string index;
  for (const IndexEntry& e :
       {IndexEntry{1, 36, 0, "6"}, IndexEntry{1, 0, 1, "1"}, IndexEntry{2, 0, 1, "1/"}}) {
    uint8_t raw[index_layout::kSize];
    encode_index_entry(e, raw);
    // The length is passed because the encoded entry may contain NUL bytes, at which a plain C
    // string would end.
    index.append(reinterpret_cast<char*>(raw), sizeof raw);
  }
  write_file(dir.file("sample.qze"), index);
  const Outcome dumped = dump("sample");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  // Taking the rest of the text also checks that the index comes last in the dump. If it is
  // missing, find gives npos and substr throws, which fails the test.
  const std::string listing = dumped.out.substr(dumped.out.find("\"index\""));
  EXPECT_EQ(listing,
            "\"index\": {\n"
            "    \"form\": \"binary\",\n"
            "    \"entries\": [\n"
            "      {\n"
            "        \"level\": 1,\n"
            "        \"record_number\": 36,\n"
            "        \"entry_flag\": 0,\n"
            "        \"key\": \"6\"\n"
            "      },\n"
            "      {\n"
            "        \"level\": 1,\n"
            "        \"record_number\": 0,\n"
            "        \"entry_flag\": 1,\n"
            "        \"key\": \"1\"\n"
            "      },\n"
            "      {\n"
            "        \"level\": 2,\n"
            "        \"record_number\": 0,\n"
            "        \"entry_flag\": 1,\n"
            "        \"key\": \"1/\"\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}\n");
  // This description has an "index" part. pack must accept it, give the same three files, and
  // leave the index itself unwritten.
  write_file(dir.file("dumped.json"), dumped.out);
  ASSERT_EQ(projectfile(dir, {"pack", "dumped.json", "again"}).status, 0);
  for (const char* ext : kExtensions) {
    EXPECT_EQ(read_file(dir.file(std::string("again") + ext)),
              read_file(dir.file(std::string("sample") + ext)))
        << ext;
  }
  EXPECT_FALSE(file_exists(dir.file("again.qze")));
}

// In the text form an entry is a line: "0HJQ2" is listed with entry_code "0HJQ" and key "2", and
// the level, record number and flag are shown beside them.
TEST_F(ProjectfileRoundTrip, ATextIndexIsListedWithItsEntryCodes) {
  write_file(dir.file("sample.qze"), "0HJP1\r\n0HJQ2\r\n");
  const Outcome dumped = dump("sample");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("\"form\": \"text\""), std::string::npos);
  EXPECT_NE(dumped.out.find("\"entry_code\": \"0HJQ\",\n"
                            "        \"level\": 1,\n"
                            "        \"record_number\": 1,\n"
                            "        \"entry_flag\": 0,\n"
                            "        \"key\": \"2\""),
            std::string::npos)
      << dumped.out;
}

TEST_F(ProjectfileRoundTrip, TheIndexOfTheIndexBuildersIsRecognised) {
  struct Builder {
    const char* program;
    const char* form;
    // For the binary form that makes 37 + 8 = 45.
    size_t entries;  // 37 records; indexer adds a second entry to the 8 with viewable_number >= 0
  };
  // Both builders work on the same base in the same folder, so the second must replace the index
  // of the first; a stale one would fail the checks of form and count.
  for (const Builder& b : {Builder{"indexer", "binary", 45}, Builder{"textindexer", "text", 37}}) {
    // GTEST_SKIP returns from the whole test: if the first program is absent, the second is not
    // tried either.
    if (!file_exists(program_path(b.program))) GTEST_SKIP() << b.program << " is not built";
    RunOptions options;
    options.cwd = dir.path();
    ASSERT_EQ(run_program(program_path(b.program), {"sample"}, options).status, 0) << b.program;
    const Outcome dumped = dump("sample");
    ASSERT_EQ(dumped.status, 0) << b.program << ": " << dumped.err;
    EXPECT_NE(dumped.out.find(std::string("\"form\": \"") + b.form + "\""), std::string::npos)
        << b.program;
    size_t keys = 0;
    // The opening quote is part of the search text, which keeps the "hot_key" fields of the
    // hierarchy items out of the count.
    for (size_t at = dumped.out.find("\"key\": "); at != std::string::npos;
         at = dumped.out.find("\"key\": ", at + 1)) {
      ++keys;
    }
    EXPECT_EQ(keys, b.entries) << b.program;
  }
}

}  // namespace
}  // namespace qz::testing
