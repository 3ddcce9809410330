/*
 * Checks how read_command_line sorts arguments into options and a project name, and how it splits
 * the program path. Each test walks a table of cases and passes them through one helper, which
 * turns a thrown ProgramExit into a plain status. Good and refused command lines can so be
 * compared in the same way.
 */
#include "generator/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"

namespace qz {
namespace {

struct Outcome {
  int status = -1;  // -1: the command line is good
  std::string output;
  RunOptions run;
};

// The options are filled in place and the output is copied after the try block, so both can be
// examined even when the command line was refused.
Outcome read(const std::vector<std::string>& args,
             const std::string& program_path = "/opt/qz/generator") {
  Outcome o;
  std::ostringstream out;
  try {
    read_command_line(args, program_path, o.run, out);
  } catch (const ProgramExit& e) {
    o.status = e.status;
  }
  o.output = out.str();
  return o;
}

TEST(CommandLine, Forms) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool spawned, debug;
    const char* base;
  };
  // Two options together show the order of the checks. For /SPAWNED /debug the first check moves
  // /debug to the front and lowers the count to 1, so the /debug step is skipped and /debug
  // becomes the name. For /debug /debug only one is taken, since the second test is an else
  // branch.
  const Case cases[] = {
      {"the name alone", {"PROJ"}, false, false, "PROJ"},
      {"/SPAWNED before the name", {"/SPAWNED", "PROJ"}, true, false, "PROJ"},
      {"/SPAWNED after the name", {"PROJ", "/SPAWNED"}, true, false, "PROJ"},
      {"/debug before the name", {"/debug", "PROJ"}, false, true, "PROJ"},
      {"/debug after the name", {"PROJ", "/debug"}, false, true, "PROJ"},
      {"/debug /debug names a project /debug", {"/debug", "/debug"}, false, true, "/debug"},
      {"/debug /SPAWNED is spawned on /debug", {"/debug", "/SPAWNED"}, true, false, "/debug"},
      {"/SPAWNED /debug is spawned on /debug", {"/SPAWNED", "/debug"}, true, false, "/debug"},
      {"an option alone is a name", {"/SPAWNED"}, false, false, "/SPAWNED"},
      {"a path as the name", {"C:\\WORK\\PROJ"}, false, false, "C:\\WORK\\PROJ"},
  };
  for (const Case& c : cases) {
    const Outcome o = read(c.args);
    EXPECT_EQ(o.status, -1) << c.name;
    EXPECT_EQ(o.output, "") << c.name;
    EXPECT_EQ(o.run.spawned_flag, c.spawned) << c.name;
    EXPECT_EQ(o.run.debug_flag, c.debug) << c.name;
    EXPECT_EQ(o.run.project_base_name, c.base) << c.name;
  }
}

TEST(CommandLine, WrongFormsPrintTheSyntaxLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Options are looked for only among exactly two arguments, so three fail even when two of them
  // are valid options. A different case or a trailing blank makes an option an ordinary argument,
  // which leaves two names.
  const Case cases[] = {
      {"no argument", {}},
      {"three arguments", {"/SPAWNED", "/debug", "PROJ"}},
      {"four arguments", {"A", "B", "C", "D"}},
      {"/SPAWNED /SPAWNED leaves no name", {"/SPAWNED", "/SPAWNED"}},
      {"two names", {"A", "B"}},
      {"/spawned is not an option", {"/spawned", "PROJ"}},
      {"/DEBUG is not an option", {"PROJ", "/DEBUG"}},
      {"/SPAWNED with a blank", {"/SPAWNED ", "PROJ"}},
  };
  for (const Case& c : cases) {
    const Outcome o = read(c.args);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.output, "SYNTAX:   generator <FILENAME>\n\n") << c.name;
  }
}

TEST(CommandLine, ProgramDirectoryAndNameFromTheProgramPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* syntax;
  };
  // The directory ends after the last slash or backslash, whichever comes later, and the name
  // loses only its last extension: gen.old.exe gives gen.old. A path with no separator, GEN.EXE,
  // counts wholly as directory and leaves the name empty.
  const Case cases[] = {
      {"D:\\TOOLS\\GEN.EXE", "D:\\TOOLS\\", "GEN", "SYNTAX:   GEN <FILENAME>\n\n"},
      {"/opt/qz/generator", "/opt/qz/", "generator", "SYNTAX:   generator <FILENAME>\n\n"},
      {"./generator", "./", "generator", "SYNTAX:   generator <FILENAME>\n\n"},
      {"/opt/qz.d/generator", "/opt/qz.d/", "generator", "SYNTAX:   generator <FILENAME>\n\n"},
      {"/opt/gen.old.exe", "/opt/", "gen.old", "SYNTAX:   gen.old <FILENAME>\n\n"},
      {"/opt/mixed\\GEN.EXE", "/opt/mixed\\", "GEN", "SYNTAX:   GEN <FILENAME>\n\n"},
      {"D:\\dir/gen", "D:\\dir/", "gen", "SYNTAX:   gen <FILENAME>\n\n"},
      {"/opt/qz/", "/opt/qz/", "", "SYNTAX:    <FILENAME>\n\n"},
      {"GEN.EXE", "GEN.EXE", "", "SYNTAX:    <FILENAME>\n\n"},
  };
  for (const Case& c : cases) {
    const Outcome good = read({"PROJ"}, c.path);
    EXPECT_EQ(good.run.program_directory, c.directory) << c.path;
    EXPECT_EQ(good.run.program_name, c.name) << c.path;
    // An empty argument list forces the syntax line, which shows the name as a user sees it.
    const Outcome bad = read({}, c.path);
    EXPECT_EQ(bad.output, c.syntax) << c.path;
  }
}

}  // namespace
}  // namespace qz
