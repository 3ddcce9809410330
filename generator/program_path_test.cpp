/*
 * Checks the path search and the path cutting without touching the real file system. Each search
 * case lists the paths that count as programs, and a fixed text stands for the running program's
 * answer, so the result shows which step produced it.
 */
#include "generator/program_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qz {
namespace {

TEST(ProgramPath, FoundAsTheShellFoundIt) {
  struct Case {
    const char* name;
    const char* argv0;
    const char* path_env;
    std::set<std::string> programs;
    const char* expected;
  };
  // The case with an empty argv[0] lists "/a/", exactly what joining folder and name would give,
  // so it passes only if PATH is skipped. The backslash case shows that only '/' makes argv[0] a
  // path of its own.
  const Case cases[] = {
      {"a path with a slash is taken as it is",
       "../bin/generator",
       "/usr/bin",
       {},
       "../bin/generator"},
      {"the first folder of PATH that holds it",
       "generator",
       "/a:/b:/c",
       {"/b/generator", "/c/generator"},
       "/b/generator"},
      {"an empty folder is the current one", "generator", "/a::/c", {"./generator"}, "./generator"},
      {"a trailing empty folder", "generator", "/a:", {"./generator"}, "./generator"},
      {"not on PATH", "generator", "/a:/b", {}, "/proc/self/exe says"},
      {"no PATH", "generator", nullptr, {}, "/proc/self/exe says"},
      {"empty argv[0]", "", "/a", {"/a/"}, "/proc/self/exe says"},
      {"backslashes are part of the name",
       "D:\\TOOLS\\GEN.EXE",
       "/t",
       {"/t/D:\\TOOLS\\GEN.EXE"},
       "/t/D:\\TOOLS\\GEN.EXE"},
  };
  for (const Case& c : cases) {
    const std::string found = find_program_path(
        c.argv0, c.path_env, [&](const std::string& p) { return c.programs.count(p) != 0; },
        [] { return std::string("/proc/self/exe says"); });
    EXPECT_EQ(found, c.expected) << c.name;
  }
}

TEST(ProgramPath, SplitKeepsTheSeparator) {
  EXPECT_EQ(split_program_path("D:\\TOOLS\\GEN.EXE").directory, "D:\\TOOLS\\");
  EXPECT_EQ(split_program_path("D:\\TOOLS\\GEN.EXE").name, "GEN");
  // The last separator wins even when both kinds are mixed.
  EXPECT_EQ(split_program_path("/t/D:\\TOOLS\\GEN.EXE").name, "GEN");
  EXPECT_EQ(split_program_path("/usr/bin/generator").name, "generator");
  // The leading dot is also the last one, so the whole name counts as extension and nothing is
  // left.
  EXPECT_EQ(split_program_path("/usr/bin/.hidden").name, "");
}

}  // namespace
}  // namespace qz
