#include "tools/projectfile/application_build.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "common/project_files.h"
#include "common/testing/memory_file_system.h"
#include "common/testing/temp_dir.h"
#include "tools/projectfile/testing/memory_file_replacer.h"
#include "tools/projectfile/testing/picture_files.h"

namespace qz::projectfile {
namespace {

// The URL that build says to open names the page's own path, whatever bytes the folders'
// names hold.
TEST(FileUrl, BytesAPathOfAUrlCannotCarryArePercentEncoded) {
  struct Case {
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"/home/ann/out/index.html", "file:///home/ann/out/index.html"},
      {"/tmp/my site/index.html", "file:///tmp/my%20site/index.html"},
      {"/tmp/a#b/c?d/index.html", "file:///tmp/a%23b/c%3Fd/index.html"},
      {"/tmp/100%/index.html", "file:///tmp/100%25/index.html"},
      {"/tmp/caf\xC3\xA9/index.html", "file:///tmp/caf%C3%A9/index.html"},
      {"/tmp/a\"b<c>\\d\n/index.html", "file:///tmp/a%22b%3Cc%3E%5Cd%0A/index.html"},
      {"/tmp/-._~!$&'()*+,;=:@/index.html", "file:///tmp/-._~!$&'()*+,;=:@/index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;
}

// A program runner that fails as the program itself would never: it throws.
class ThrowingRunner : public ProgramRunner {
 public:
  ProgramRun run(const std::string&, const std::vector<std::string>&, const std::string&) override {
    throw std::runtime_error("out of everything");
  }
};

// An exception that leaves the build (it ends projectfile as an internal error) takes the
// staging folder with it; OUTDIR stays as it was.
TEST(BuildApplication, AnExceptionLeavesNoNewFolderBehind) {
  qz::testing::TempDir dir;
  qz::testing::write_file(dir.file("cafe.json"), R"({"hierarchy": [{"wbs": "1"}]})");
  ::mkdir(dir.file("bin").c_str(), 0755);
  for (const char* program : {"indexer", "generator"}) {
    qz::testing::write_file(dir.file("bin/") + program, "");
    ::chmod(dir.file("bin/").append(program).c_str(), 0755);
  }
  ::mkdir(dir.file("out").c_str(), 0755);
  const std::string earlier =
      "an earlier page\r\n"
      "<!-- a page made by projectfile build, which replaces it at the next build -->\r\n";
  qz::testing::write_file(dir.file("out/index.html"), earlier);
  ::mkdir(dir.file("tmp").c_str(), 0755);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string tmpdir_before = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  const qz::testing::ScopedChdir in(dir.path());
  ThrowingRunner runner;
  std::ostringstream out, err;
  const BuildRequest request{"cafe.json", "out", dir.file("templates"), dir.file("bin")};
  EXPECT_THROW(
      build_application(request, real_file_system(), real_file_replacer(), runner, out, err),
      std::runtime_error);
  if (tmpdir) {
    ::setenv("TMPDIR", tmpdir_before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(qz::testing::names_in(dir.path()),
            (std::vector<std::string>{"bin", "cafe.json", "out", "tmp"}));
  EXPECT_EQ(qz::testing::names_in(dir.file("tmp")), std::vector<std::string>{});
  EXPECT_EQ(qz::testing::read_file(dir.file("out/index.html")), earlier);
}

constexpr char kMarker[] =
    "<!-- a page made by projectfile build, which replaces it at the next build -->\r\n";
constexpr char kGenerated[] = "<html>the generated page</html>\r\n";

// The programs of a build, as they would act on the files of a MemoryFileSystem: the indexer
// does nothing visible, the generator writes the page beside the staged project. Each program
// ends with the status given for it.
class MemoryRunner : public ProgramRunner {
 public:
  explicit MemoryRunner(qz::testing::MemoryFileSystem& fs) : fs_(fs) {}
  int indexer_status = 0;
  int generator_status = 0;
  bool generator_writes = true;
  std::vector<std::string> ran;

  ProgramRun run(const std::string& program, const std::vector<std::string>& argv,
                 const std::string&) override {
    ProgramRun r;
    r.started = true;
    const bool generator = program.size() >= 9 && program.substr(program.size() - 9) == "generator";
    ran.push_back(generator ? "generator" : "indexer");
    r.status = generator ? generator_status : indexer_status;
    if (generator && r.status == 0 && generator_writes) {
      fs_.files[project_file_name(argv[1], kMainOutputExt)] = kGenerated;
    }
    return r;
  }
  bool can_run(const std::string&) override { return true; }

 private:
  qz::testing::MemoryFileSystem& fs_;
};

// A project folder /work with a description, /tmp for the staging folder, and the page to go
// to /work/out.
struct MemoryBuild {
  qz::testing::MemoryFileSystem fs;
  testing::MemoryFileReplacer replacer{fs};
  MemoryRunner runner{fs};
  std::ostringstream out, err;
  BuildRequest request{"/work/cafe.json", "/work/out", "/templates", "/bin"};

  MemoryBuild() {
    fs.folders = {"/bin", "/templates", "/tmp", "/work"};
    fs.current_folder = "/work";
    fs.files["/work/cafe.json"] =
        R"({"hierarchy": [{"wbs": "1", "item_name": "Ship"}, {"wbs": "2", "item_name": "Quay"}]})";
    request.no_cache = true;
    request.marks_success = false;
  }

  int build() { return build_application(request, fs, replacer, runner, out, err); }

  // Everything that stands in the folder, but for the page itself.
  std::vector<std::string> left_in(const std::string& folder) { return fs.paths_under(folder); }
};

const std::string kEarlierPage = std::string("an earlier page\r\n") + kMarker;

// However the system moves files (with or without the forms that never replace a file that came
// meanwhile, or that swap two names), the page comes into place and nothing else is left.
TEST(BuildInMemory, ThePageComesIntoPlaceWithEveryFormOfMoveTheSystemKnows) {
  struct Case {
    const char* what;
    bool earlier_page;
    bool knows_no_replace;
    bool knows_exchange;
    const char* first_move;
  };
  const Case cases[] = {
      {"a new page, moved where nothing stands", false, true, true, "move no-replace"},
      {"a new page, without the no-replace form", false, false, true, "move no-replace"},
      {"a page over an earlier one, exchanged", true, true, true, "move exchange"},
      {"a page over an earlier one, without exchange", true, true, false, "move exchange"},
      {"a page over an earlier one, knowing neither form", true, false, false, "move exchange"},
  };
  for (const Case& c : cases) {
    MemoryBuild b;
    if (c.earlier_page) {
      b.fs.folders.insert("/work/out");
      b.fs.files["/work/out/index.html"] = kEarlierPage;
    }
    b.fs.knows_no_replace = c.knows_no_replace;
    b.fs.knows_exchange = c.knows_exchange;
    EXPECT_EQ(b.build(), 0) << c.what << "\n" << b.err.str();
    EXPECT_EQ(b.fs.files["/work/out/index.html"], std::string(kGenerated) + kMarker) << c.what;
    EXPECT_EQ(b.left_in("/work/out"), std::vector<std::string>{"/work/out/index.html"}) << c.what;
    EXPECT_EQ(b.left_in("/tmp"), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(b.runner.ran, (std::vector<std::string>{"indexer", "generator"})) << c.what;
    std::vector<std::string> moves;
    for (const std::string& call : b.fs.calls) {
      if (call.rfind("move ", 0) == 0) moves.push_back(call.substr(0, call.find(' ', 5)));
    }
    ASSERT_FALSE(moves.empty()) << c.what;
    EXPECT_EQ(moves.front(), c.first_move) << c.what;
    // A form the system does not know falls back on a plain move.
    const bool falls_back = c.earlier_page ? !c.knows_exchange : !c.knows_no_replace;
    EXPECT_EQ(moves.back() == "move replacing", falls_back) << c.what;
  }
}

// A file of the author's that takes the page's name between the last look and the move is
// never lost: it stays at the name, and the build fails without a page.
TEST(BuildInMemory, AFileThatComesAtThePageBeforeTheMoveIsKept) {
  struct Case {
    const char* what;
    bool earlier_page;
  };
  const Case cases[] = {
      {"where no page stood", false},
      {"in place of an earlier page", true},
  };
  const std::string own = "<html>the author's own page</html>\n";
  for (const Case& c : cases) {
    MemoryBuild b;
    b.fs.folders.insert("/work/out");
    if (c.earlier_page) b.fs.files["/work/out/index.html"] = kEarlierPage;
    b.fs.before_move = [&b, &own](const std::string&, const std::string&) {
      if (b.fs.files["/work/out/index.html"] != own) b.fs.files["/work/out/index.html"] = own;
    };
    EXPECT_EQ(b.build(), 2) << c.what;
    EXPECT_EQ(b.fs.files["/work/out/index.html"], own) << c.what;
    EXPECT_EQ(b.left_in("/work/out"), std::vector<std::string>{"/work/out/index.html"}) << c.what;
    EXPECT_EQ(b.left_in("/tmp"), std::vector<std::string>{}) << c.what;
    EXPECT_NE(b.err.str().find("projectfile: build: OUTDIR /work/out holds index.html, which "
                               "build did not make; move it away or name another OUTDIR\n"),
              std::string::npos)
        << c.what << "\n"
        << b.err.str();
  }
}

// A build that fails at any step leaves no staging folder and no page under its temporary
// name, and OUTDIR as it was: absent when it did not exist, its page untouched when it did.
TEST(BuildInMemory, EveryFailingStepTakesWhatTheBuildMadeWithIt) {
  struct Case {
    const char* what;
    std::function<void(MemoryBuild&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"the indexer fails", [](MemoryBuild& b) { b.runner.indexer_status = 3; },
       "the indexer ended with status 3"},
      {"the generator fails", [](MemoryBuild& b) { b.runner.generator_status = 1; },
       "the generator ended with status 1"},
      {"the generator writes no page", [](MemoryBuild& b) { b.runner.generator_writes = false; },
       "can't open /tmp/qz-build-000001/cafe.qzs"},
      {"OUTDIR cannot be made", [](MemoryBuild& b) { b.request.outdir = "/work/gone/out"; },
       "can't create OUTDIR /work/gone/out: No such file or directory"},
      {"the page cannot be moved",
       [](MemoryBuild& b) {
         b.fs.knows_no_replace = false;
         b.fs.before_move = [&b](const std::string& from, const std::string&) {
           b.fs.files.erase(from);
         };
       },
       "can't put the page in place of /work/out/index.html: No such file or directory"},
      {"a warning with --strict",
       [](MemoryBuild& b) {
         b.request.strict = true;
         b.fs.files["/work/cafe.json"] =
             R"({"hierarchy": [{"wbs": "1", "item_name": "Ship", "icon_file": "GONE"}]})";
       },
       "--strict: a warning ends the build"},
  };
  for (const bool outdir_exists : {false, true}) {
    for (const Case& c : cases) {
      MemoryBuild b;
      if (outdir_exists) {
        b.fs.folders.insert("/work/out");
        b.fs.files["/work/out/index.html"] = kEarlierPage;
      }
      c.arrange(b);
      const std::string what = std::string(c.what) + (outdir_exists ? ", OUTDIR there" : "");
      EXPECT_EQ(b.build(), 2) << what;
      EXPECT_NE(b.err.str().find(c.message), std::string::npos) << what << "\n" << b.err.str();
      EXPECT_NE(b.err.str().find(" is left as it was\n"), std::string::npos) << what;
      EXPECT_EQ(b.left_in("/tmp"), std::vector<std::string>{}) << what;
      EXPECT_EQ(b.fs.folders.count("/tmp/qz-build-000001"), 0u) << what;
      if (outdir_exists) {
        EXPECT_EQ(b.left_in("/work/out"), std::vector<std::string>{"/work/out/index.html"}) << what;
        EXPECT_EQ(b.fs.files["/work/out/index.html"], kEarlierPage) << what;
      } else {
        EXPECT_EQ(b.fs.standing(b.request.outdir), Standing::kNothing) << what;
      }
    }
  }
}

// A picture reached through a link is carried by the page only when the link leads inside the
// folder of the description, or the author allows files from outside.
TEST(BuildInMemory, AFileThatALinkLeadsOutsideIsNotCarriedUnlessAllowed) {
  struct Case {
    const char* what;
    const char* link_to;
    bool allow_outside;
    int status;
  };
  const Case cases[] = {
      {"a link within the folder", "/work/pictures", false, 0},
      {"a link outside", "/elsewhere", false, 2},
      {"a link outside, allowed", "/elsewhere", true, 0},
  };
  const std::string pcx = testing::as_string(
      testing::pcx_file(testing::quarters(8, 8, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF)));
  for (const Case& c : cases) {
    MemoryBuild b;
    b.fs.folders.insert({"/work/pictures", "/elsewhere"});
    b.fs.files["/work/pictures/A.PCX"] = pcx;
    b.fs.files["/elsewhere/A.PCX"] = pcx;
    b.fs.links["/work/pics"] = c.link_to;
    b.fs.files["/work/cafe.json"] = R"({"hierarchy": [{"wbs": "1", "item_name": "Ship",
        "viewable_number": 1}], "viewable_items": [{"pathname": "pics/A.PCX", "label": "A"}]})";
    b.request.allow_outside = c.allow_outside;
    EXPECT_EQ(b.build(), c.status) << c.what << "\n" << b.err.str();
    const bool refused = c.status != 0;
    EXPECT_EQ(b.err.str().find("\"pics/A.PCX\" leads to /elsewhere/A.PCX, outside the folder of "
                               "/work/cafe.json (/work)\n") != std::string::npos,
              refused)
        << c.what << "\n"
        << b.err.str();
    EXPECT_EQ(b.fs.standing("/work/out/index.html"), refused ? Standing::kNothing : Standing::kFile)
        << c.what;
    EXPECT_EQ(b.left_in("/tmp"), std::vector<std::string>{}) << c.what;
  }
}

// The programs of a build as they would act on the disk: the generator writes the page beside
// the staged project.
class DiskRunner : public ProgramRunner {
 public:
  ProgramRun run(const std::string& program, const std::vector<std::string>& argv,
                 const std::string&) override {
    ProgramRun r;
    r.started = true;
    r.status = 0;
    if (program.size() >= 9 && program.substr(program.size() - 9) == "generator") {
      qz::testing::write_file(project_file_name(argv[1], kMainOutputExt), kGenerated);
    }
    return r;
  }
  bool can_run(const std::string&) override { return true; }
};

// OUTDIR is a path as the system names it: a backslash in it is a byte of a folder's name,
// never a separator, so a page build made there is found and replaced, and nothing is left
// beside it.
TEST(BuildApplication, AnOutdirWithABackslashIsTheFolderOfThatName) {
  qz::testing::TempDir dir;
  qz::testing::write_file(dir.file("cafe.json"),
                          R"({"hierarchy": [{"wbs": "1", "item_name": "Ship"}]})");
  ::mkdir(dir.file("tmp").c_str(), 0755);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string tmpdir_before = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  const qz::testing::ScopedChdir in(dir.path());
  DiskRunner runner;
  BuildRequest request{"cafe.json", "out\\page", dir.file("templates"), dir.file("bin")};
  request.no_cache = true;
  request.marks_success = false;
  for (const char* round : {"a new page", "the page again, over the first"}) {
    std::ostringstream out, err;
    EXPECT_EQ(
        build_application(request, real_file_system(), real_file_replacer(), runner, out, err), 0)
        << round << "\n"
        << err.str();
    EXPECT_EQ(qz::testing::names_in(dir.file("out\\page")), std::vector<std::string>{"index.html"})
        << round;
    EXPECT_EQ(qz::testing::read_file(dir.file("out\\page/index.html")),
              std::string(kGenerated) + kMarker)
        << round;
    EXPECT_EQ(qz::testing::names_in(dir.file("tmp")), std::vector<std::string>{}) << round;
  }
  if (tmpdir) {
    ::setenv("TMPDIR", tmpdir_before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(qz::testing::names_in(dir.path()),
            (std::vector<std::string>{"cafe.json", "out\\page", "tmp"}));
}

}  // namespace
}  // namespace qz::projectfile
