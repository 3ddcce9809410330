// End-to-end runs of every program on base names around the folder's limit of a name's length
// (255 bytes on most file systems): the project's files themselves fit up to a base name of the
// limit less the four bytes of ".qzh", while the names their temporary files would take beside
// them, NAME~NNNNNN (NAME.partN, NAME.oldN for pack), run past it sooner and are cut to fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/name_beside.h"
#include "common/testing/temp_dir.h"
#include "run_program.h"

namespace qz::testing {
namespace {

const char kDescription[] =
    R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
 "hierarchy": [{"wbs": "1", "item_name": "Ships"}, {"wbs": "2", "item_name": "Prices"},
               {"wbs": "11", "viewable_number": -1, "item_name": "Adler"}],
 "viewable_items": []})";

// The files of the folder but the description and the program's folder.
std::vector<std::string> project_files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : names_in(dir)) {
    if (name != "prog" && name != "p.json" && name != "short") names.push_back(name);
  }
  return names;
}

TEST(LongBaseNames, EveryProgramWritesItsFilesWheneverTheyFitTheFolder) {
  TempDir dir;
  const size_t limit = folder_name_max(dir.file("p.json"));
  ASSERT_GT(limit, 20u);
  write_file(dir.file("p.json"), kDescription);
  // The fragments beside a link to the generator: each writes its own name.
  std::filesystem::create_directory(dir.file("prog"));
  std::filesystem::create_symlink(program_path("generator"), dir.file("prog/generator"));
  for (int i = 1; i <= 19; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "qzproto.f%02d", i);
    std::string text = std::string("1   ") + name + "\r\n";
    if (i == 2 || i == 18) text += "10         ,x\"10\"\r\n";
    write_file(dir.file(std::string("prog/") + name), text);
  }
  RunOptions options;
  options.cwd = dir.path();
  // pack (over the files there may be), both index builders and the generator: each succeeds.
  const auto build = [&](const std::string& base) {
    EXPECT_EQ(run_program(program_path("projectfile"), {"pack", "p.json", base}, options).status,
              0);
    for (const char* program : {"textindexer", "indexer"}) {
      const ProgramRun r = run_program(program_path(program), {base}, options);
      EXPECT_EQ(r.status, 0) << base.size() << "-byte base name, " << program << ": " << r.output;
    }
    const ProgramRun g = run_program(dir.file("prog/generator"), {"/SPAWNED", base}, options);
    EXPECT_EQ(g.status, 0) << base.size() << "-byte base name: " << g.output;
  };
  // What they write under a short name.
  std::filesystem::create_directory(dir.file("short"));
  build("short/P");
  const std::string index = read_file(dir.file("short/P.qze"));
  const std::string application = read_file(dir.file("short/P.qzs"));
  // From base names whose temporaries fit (NAME~NNNNNN a byte short of the limit, then at it)
  // through names whose temporaries must be cut, to one whose own files cannot be made.
  const size_t longest = limit - 4;  // NAME = BASE.qzh at the limit
  for (const size_t length :
       {longest - 8, longest - 7, longest - 6, longest - 3, longest - 1, longest, longest + 1}) {
    const std::string base(length, 'B');
    const std::string what = std::to_string(length) + "-byte base name";
    const bool fits = length <= longest;
    const std::vector<std::string> project = {base + ".qze", base + ".qzg", base + ".qzh",
                                              base + ".qzs", base + ".qzt", base + ".qzv"};
    // Packed once here, and once more below over the files of the first pack, which are kept
    // aside while the new ones are moved into place.
    const ProgramRun pack =
        run_program(program_path("projectfile"), {"pack", "p.json", base}, options);
    EXPECT_EQ(pack.status, fits ? 0 : 2) << what << ": " << pack.output;
    if (!fits) {
      EXPECT_EQ(run_program(program_path("indexer"), {base}, options).output,
                "Can't open " + base + ".qzh\n\n")
          << what;
      EXPECT_EQ(run_program(program_path("textindexer"), {base}, options).status, 10) << what;
      const ProgramRun g = run_program(dir.file("prog/generator"), {"/SPAWNED", base}, options);
      EXPECT_EQ(g.status, 10) << what << ": " << g.output;
      EXPECT_EQ(project_files_in(dir.path()), std::vector<std::string>{}) << what;
      continue;
    }
    // Each index builder over the index of the other, then the generator over an old
    // application: every file is replaced in place, as under a short name, and nothing is
    // left beside it.
    write_file(dir.file(base + ".qzs"), "old application");
    build(base);
    EXPECT_EQ(read_file(dir.file(base + ".qze")), index) << what;
    EXPECT_EQ(read_file(dir.file(base + ".qzs")), application) << what;
    EXPECT_EQ(project_files_in(dir.path()), project) << what;
    for (const std::string& name : project) std::filesystem::remove(dir.file(name));
  }
}

}  // namespace
}  // namespace qz::testing
