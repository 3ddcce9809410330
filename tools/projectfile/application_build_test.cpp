#include "tools/projectfile/application_build.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "common/testing/temp_dir.h"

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
  testing::TempDir dir;
  testing::write_file(dir.file("cafe.json"), R"({"hierarchy": [{"wbs": "1"}]})");
  ::mkdir(dir.file("bin").c_str(), 0755);
  for (const char* program : {"indexer", "generator"}) {
    testing::write_file(dir.file("bin/") + program, "");
    ::chmod(dir.file("bin/").append(program).c_str(), 0755);
  }
  ::mkdir(dir.file("out").c_str(), 0755);
  const std::string earlier =
      "an earlier page\r\n"
      "<!-- a page made by projectfile build, which replaces it at the next build -->\r\n";
  testing::write_file(dir.file("out/index.html"), earlier);
  ::mkdir(dir.file("tmp").c_str(), 0755);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string tmpdir_before = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", dir.file("tmp").c_str(), 1);
  const testing::ScopedChdir in(dir.path());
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
  EXPECT_EQ(testing::names_in(dir.path()),
            (std::vector<std::string>{"bin", "cafe.json", "out", "tmp"}));
  EXPECT_EQ(testing::names_in(dir.file("tmp")), std::vector<std::string>{});
  EXPECT_EQ(testing::read_file(dir.file("out/index.html")), earlier);
}

}  // namespace
}  // namespace qz::projectfile
