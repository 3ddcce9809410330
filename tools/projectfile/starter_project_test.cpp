/*
 * Runs the `new` command on real temporary folders through run_new, then calls
 * make_starter_project directly on file systems held in memory. The made project is read back with
 * the tool's own parser, warning checks and page resources, so the starter is held to what a build
 * would ask of it. Refusals are checked by status, message and what still stands afterwards. The
 * last test first counts the writes of a good run, then repeats the run once for each write with
 * that one failing.
 */
#include "tools/projectfile/starter_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/testing/memory_file_system.h"
#include "common/testing/temp_dir.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/page_resources.h"

namespace qz::projectfile {
namespace {

namespace fs = std::filesystem;
using qz::testing::names_in;
using qz::testing::read_file;
using qz::testing::TempDir;
using qz::testing::write_file;

struct NewRun {
  int status;
  std::string out, err;
};

// Goes through run_new_command, so the argument checks are tested along with the making; args[0]
// has to be "new". Both streams are caught apart, which lets a test require that one of them stays
// empty.
NewRun run_new(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_new_command(args, real_file_system(), out, err);
  return {status, out.str(), err.str()};
}

TEST(StarterProject, DescribesOnlyFilesItMakesAndGivesNoWarning) {
  TempDir dir;
  const NewRun run = run_new({"new", dir.file("harbour")});
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string project = dir.file("harbour");
  // The suggested output folder is the project's path with "-page" added, so it lies beside the
  // project and not inside it.
  EXPECT_EQ(run.out, "Made the project " + project +
                         "/harbour.json, with its pictures, icons "
                         "and document in pictures/, icons/ and documents/\n"
                         "Build it with: projectfile build " +
                         project + "/harbour.json " + dir.file("harbour-page") + "\n");
  // The list is exact, so a staging folder left behind in the project would fail here.
  EXPECT_EQ(names_in(project),
            (std::vector<std::string>{"documents", "harbour.json", "icons", "pictures"}));

  const ParsedDescription parsed = parse_description(read_file(project + "/harbour.json"));
  // The text after << is built only when the assertion fails, so errors[0] is not reached while
  // the list is empty.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  EXPECT_TRUE(parsed.warnings.empty());
  const ProjectDescription& d = parsed.description;
  // Nine entries: the four buttons of the first screen, the two in the picture group and the three
  // in the icon group. Three of them open something, two picture pages and one document.
  EXPECT_EQ(d.hierarchy.size(), 9u);
  EXPECT_EQ(d.viewable_items.size(), 3u);
  EXPECT_TRUE(application_warnings(d, real_file_system(), project, "the project's folder").empty());
  EXPECT_TRUE(line_end_faults(d).empty());
  // Every picture and the document reach the page: nothing is left out of it.
  const PageResources resources = page_resources(
      d, project, [](const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
        // The pictures and the document are read from the real folder, so a path in the
        // description that has no file behind it would show up in the notes.
        return read_data_file(real_file_system(), name, limit, bytes);
      });
  EXPECT_TRUE(resources.notes.empty()) << resources.notes[0];
  EXPECT_EQ(resources.pictures, 7u);  // two pictures and five icons
  EXPECT_EQ(resources.documents, 1u);
  // The project has a group of picture buttons, picture pages, and a document.
  size_t pictures = 0, documents = 0;
  // The conditional yields one of the two counters itself, not a copy, so ++ raises the chosen
  // one.
  for (const ViewableRecord& v : d.viewable_items) ++(is_picture_item(v) ? pictures : documents);
  EXPECT_EQ(pictures, 2u);
  EXPECT_EQ(documents, 1u);
  EXPECT_EQ(d.settings.viewable_picture_pages, 1);
}

TEST(StarterProject, GoesIntoAnEmptyFolderAndRefusesAnyOther) {
  TempDir dir;
  fs::create_directory(dir.file("empty"));
  // The slash at the end must not give an empty project name: the description is still expected as
  // empty.json.
  NewRun run = run_new({"new", dir.file("empty") + "/"});
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  EXPECT_EQ(names_in(dir.file("empty")),
            (std::vector<std::string>{"documents", "empty.json", "icons", "pictures"}));

  fs::create_directory(dir.file("used"));
  write_file(dir.file("used/mine.txt"), "the author's");
  write_file(dir.file("a file"), "not a folder");
  // The link's target does not exist, so a plain existence check that follows links would take the
  // name for free; the case expects a refusal with its own message.
  fs::create_symlink("nowhere", dir.file("dangling"));
  struct Case {
    std::string dir;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {dir.file("used"), projectfile_exit::kUsage,
       "is not empty; new makes a project in a new or empty folder"},
      {dir.file("a file"), projectfile_exit::kUsage, "is there and is not a folder"},
      {dir.file("dangling"), projectfile_exit::kUsage, "is a link that leads to no folder"},
      {dir.file("missing/project"), projectfile_exit::kBadData, "can't create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    run = run_new({"new", c.dir});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(names_in(dir.file("used")), (std::vector<std::string>{"mine.txt"}));
  EXPECT_EQ(read_file(dir.file("a file")), "not a folder");
  EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(StarterProject, TakesItsCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"new"}, "projectfile: new needs DIR\n"},
      {{"new", "a", "b"}, "projectfile: new needs DIR\n"},
      {{"new", "--fast", "a"}, "projectfile: unknown option '--fast'\n"},
  };
  for (const Case& c : cases) {
    const NewRun run = run_new(c.args);
    EXPECT_EQ(run.status, projectfile_exit::kUsage);
    // The whole error text is compared, so each wrong command line gives its one message and the
    // hint, and nothing else.
    EXPECT_EQ(run.err, std::string(c.message) + "Try 'projectfile --help' for more information.\n");
  }
  // "--" ends the options: a folder whose name begins with '-'.
  TempDir dir;
  // The name must reach the command with its '-' in front, so the folder is given relative to the
  // temporary one. `in` is declared after `dir` and is therefore destroyed before it.
  const testing::ScopedChdir in(dir.path());
  const NewRun run = run_new({"new", "--", "-odd"});
  EXPECT_EQ(run.status, projectfile_exit::kDone) << run.err;
  EXPECT_TRUE(fs::exists(dir.file("-odd/-odd.json")));
}

TEST(StarterProject, WritesTheDocumentInCodePage437) {
  TempDir dir;
  const NewRun run = run_new({"new", dir.file("Möwe")});
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  const std::string text = read_file(dir.file("Möwe/documents/WELCOME.TXT"));
  // The ö of the folder's name is two bytes in UTF-8 but the single byte 0x94 in code page 437.
  // The 'w' after it is no hex digit, so the escape ends there.
  EXPECT_NE(text.find("built from M\x94we.json"), std::string::npos) << text;
  // Holds only if the first line feed has a carriage return right before it. A text without any
  // line end fails too: npos + 1 wraps to 0, which differs from npos.
  EXPECT_EQ(text.find('\n', 0), text.find("\r\n", 0) + 1);
  const ParsedDescription parsed = parse_description(read_file(dir.file("Möwe/Möwe.json")));
  EXPECT_TRUE(parsed.errors.empty());
}

// A write that fails, whichever it is, leaves no file of the project: a DIR that new made
// goes again, an empty DIR that stood stays empty.
TEST(StarterProjectInMemory, AFailedWriteLeavesNothingOfTheProject) {
  for (const bool dir_stands : {false, true}) {
    // Gives each run a file system of its own, so nothing left by one failed write can hide or
    // cause a fault in the next.
    const auto fresh = [dir_stands] {
      qz::testing::MemoryFileSystem files;
      files.folders = {"/work"};
      if (dir_stands) files.folders.insert("/work/harbour");
      return files;
    };
    size_t writes = 0;
    {
      qz::testing::MemoryFileSystem files = fresh();
      // With 0 no write fails, as the status below confirms; the wrapper only counts. The loop
      // takes its bound from this count, so it follows along when the starter gains or loses a
      // file.
      qz::testing::FailingWriteFileSystem counting(files, 0);
      std::ostringstream out, err;
      ASSERT_EQ(make_starter_project(counting, "/work/harbour", out, err), projectfile_exit::kDone)
          << err.str();
      writes = counting.writes_seen();
      EXPECT_EQ(files.folders.count("/work/harbour/pictures"), 1u);
    }
    for (size_t fail_at = 1; fail_at <= writes; ++fail_at) {
      qz::testing::MemoryFileSystem files = fresh();
      qz::testing::FailingWriteFileSystem failing(files, fail_at);
      std::ostringstream out, err;
      EXPECT_EQ(make_starter_project(failing, "/work/harbour", out, err),
                projectfile_exit::kBadData)
          << "write " << fail_at;
      // The path in the message shows that the write failed inside the staging folder, before
      // anything was moved to its final place.
      EXPECT_NE(err.str().find("projectfile: new: error writing /work/harbour/.qz-staging~"),
                std::string::npos)
          << err.str();
      // Folders count here as well: the list may hold the project's folder only if it stood before
      // the run.
      EXPECT_EQ(files.paths_under("/work"),
                dir_stands ? std::vector<std::string>{"/work/harbour"} : std::vector<std::string>{})
          << "write " << fail_at;
      EXPECT_TRUE(files.files.empty()) << "write " << fail_at;
    }
  }
}

}  // namespace
}  // namespace qz::projectfile
