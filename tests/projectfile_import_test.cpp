// End-to-end runs of `projectfile new` and `projectfile import` with the built programs: the
// starter project and an imported tree of PCX, PNG and JPEG pictures and a text both build
// with `projectfile build --strict` without a single warning, and the same tree imports to the
// same bytes, whichever path names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "run_program.h"
#include "tools/projectfile/testing/picture_files.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;
namespace pictures = qz::projectfile::testing;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs projectfile in `cwd` with standard error captured apart.
Outcome projectfile(const std::string& cwd, const std::vector<std::string>& args) {
  const std::string err_file = cwd + "/../stderr-" + std::to_string(::getpid()) + ".txt";
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" 2>\"$QZ_STDERR_FILE\"",
                                         program_path("projectfile")};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = cwd;
  options.env["QZ_STDERR_FILE"] = err_file;
  const ProgramRun run = run_program("/bin/sh", shell_args, options);
  Outcome outcome{run.status, run.output, read_file(err_file)};
  fs::remove(err_file);
  return outcome;
}

std::map<std::string, std::string> tree_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  }
  return files;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A work folder "work" with a tree "photos" of each kind of picture and a text:
//   photos/01 Ships/01 Steamer.pcx   PCX, 96 x 64
//   photos/01 Ships/02 Schooner.png  PNG, 200 x 150
//   photos/02 Harbour.jpg            JPEG, 1024 x 768 (scaled down to 640 x 480)
//   photos/History.txt               UTF-8 text
struct Work {
  TempDir dir;
  std::string work = dir.file("work");
  Work() {
    const std::string photos = work + "/photos";
    fs::create_directories(photos + "/01 Ships");
    write_file(photos + "/01 Ships/01 Steamer.pcx",
               pictures::as_string(pictures::pcx_file(
                   pictures::quarters(96, 64, 0xAA0000, 0x0000AA, 0xFFFFFF, 0x000000))));
    write_file(photos + "/01 Ships/02 Schooner.png",
               pictures::as_string(pictures::png_file(
                   pictures::quarters(200, 150, 0x55FFFF, 0x55FFFF, 0x0000AA, 0x0000AA))));
    write_file(photos + "/02 Harbour.jpg",
               pictures::as_string(pictures::jpeg_file(
                   pictures::quarters(1024, 768, 0x87CEEB, 0x87CEEB, 0x555555, 0x555555))));
    write_file(photos + "/History.txt",
               "The harbour was built in 1871.\nIts caf\xC3\xA9 in 1902.\n");
  }
};

TEST(ProjectfileNew, MakesAProjectThatBuildsStrictWithoutAWarning) {
  Work w;
  const Outcome made = projectfile(w.work, {"new", "museum"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_NE(made.out.find("Build it with: projectfile build museum/museum.json museum-page"),
            std::string::npos)
      << made.out;
  const Outcome built =
      projectfile(w.work, {"build", "--strict", "museum/museum.json", "museum-page"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_NE(built.out.find("Adding 7 pictures and 1 document"), std::string::npos) << built.out;
  const std::string page = read_file(w.work + "/museum-page/index.html");
  EXPECT_EQ(count(page, "\npng="), 7u);
  EXPECT_EQ(count(page, "\ntext="), 1u);

  // A second new into the same folder is refused, and nothing there changes.
  const auto before = tree_of(w.work + "/museum");
  const Outcome again = projectfile(w.work, {"new", "museum"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err,
            "projectfile: new: \"museum\" is not empty; new makes a project in a new or empty "
            "folder\n");
  EXPECT_TRUE(tree_of(w.work + "/museum") == before);
}

TEST(ProjectfileImport, ATreeOfPicturesAndATextBuildsStrictWithoutAWarning) {
  Work w;
  const Outcome imported = projectfile(w.work, {"import", "photos", "harbour.json"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out,
            "Reading photos\n"
            "Converting 4 files\n"
            "Wrote harbour.json with 1 group, 3 pictures and 1 document (pictures/, icons/ and "
            "documents/ beside it)\n"
            "Build it with: projectfile build harbour.json OUTDIR\n");
  // Built from another folder: the description's folder is where its files are found.
  fs::create_directory(w.dir.file("elsewhere"));
  const Outcome built =
      projectfile(w.dir.file("elsewhere"), {"build", "--strict", "../work/harbour.json", "page"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");
  EXPECT_NE(built.out.find("Adding 6 pictures and 1 document"), std::string::npos) << built.out;
  const std::string page = read_file(w.dir.file("elsewhere/page/index.html"));
  for (const char* line : {"\npicture=pictures/STEAMER.PCX\r\npicturesize=96x64\r\n",
                           "\npicture=pictures/SCHOONER.PCX\r\npicturesize=200x150\r\n",
                           "\npicture=pictures/HARBOUR.PCX\r\npicturesize=640x480\r\n",
                           "\npicture=icons/HARBOUR.PCC\r\npicturesize=128x96\r\n",
                           "\ndocument=documents/HISTORY.TXT\r\n"}) {
    EXPECT_NE(page.find(line), std::string::npos) << line;
  }
}

TEST(ProjectfileImport, TheSameTreeGivesTheSameBytesWhateverPathNamesIt) {
  Work w;
  fs::create_directories(w.work + "/a");
  fs::create_directories(w.dir.file("b"));
  ASSERT_EQ(projectfile(w.work, {"import", "photos", "a/album.json"}).status, 0);
  ASSERT_EQ(projectfile(w.dir.file("b"), {"import", w.work + "/photos/", "album.json"}).status, 0);
  const auto a = tree_of(w.work + "/a"), b = tree_of(w.dir.file("b"));
  EXPECT_EQ(a.size(), 8u);  // the description, 3 pictures, 3 icons, a document
  EXPECT_TRUE(a == b);

  // Refused a second time without --force, replaced with it.
  Outcome again = projectfile(w.work, {"import", "photos", "a/album.json"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("are there already; --force replaces them"), std::string::npos)
      << again.err;
  again = projectfile(w.work, {"import", "--force", "photos", "a/album.json"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(tree_of(w.work + "/a") == b);
}

}  // namespace
}  // namespace qz::testing
