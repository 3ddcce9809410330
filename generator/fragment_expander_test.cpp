#include "generator/fragment_expander.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/testing/memory_file_system.h"
#include "generator/testing/fragment_test_run.h"

namespace qz {

namespace {

using fragment_testing::FragmentRun;

struct ExpanderCase {
  const char* name;
  uint32_t lines_before;  // main_lines_written when the expansion starts
  bool side_file_open;
  std::string fragment;       // as written to the file, LF line ends (stored as CR LF)
  std::string main_expected;  // what the expansion added to the main output file
  std::string side_expected;  // what it wrote to the side file
  uint32_t lines_after;
};

const std::string kLong = std::string(150, 'x') + "\\" + std::string(50, 'y');

const ExpanderCase kExpanderCases[] = {
    {"a suffix without a code", 0, false, "1 ; text\n", "text;\n", "", 1},
    {"code W appends nothing, suffix and doubling apply", 0, false, "1W;\\a\\b\n", "a\\\\b;\n", "",
     1},
    {"kind 1 of four characters writes an empty line", 0, false, "1   \n", "\n", "", 1},
    {"kind 1 of three, two and one characters writes nothing", 0, false, "1  \n1 \n1\n1W\n", "", "",
     0},
    {"an empty line is nothing", 0, false, "\n\n", "", "", 0},
    {"a short line's value stands in the columns it lacks", 0, false, "1!\n", "3\n", "", 1},
    {"other kinds are never written, even with a code", 0, false, "3!  x\n#!  x\n !  x\nX;  x\n",
     "", "", 0},
    {"fill 12 at 30 writes six empty lines", 30, false, "0   12\n", "\n\n\n\n\n\n", "", 36},
    {"fill 12 at 36 writes none", 36, false, "0   12\n", "", "", 36},
    {"fill takes every digit from column 5 on", 5, false, "0   a1b0c\n", "\n\n\n\n\n", "", 10},
    {"fill digits in the control columns do not count", 5, false, "0  710\n", "\n\n\n\n\n", "", 10},
    {"fill counts the digit of its suffix", 10, false, "0 7 1\n", "\n\n\n\n\n\n\n", "", 17},
    {"fill number 0 writes nothing", 7, false, "0   no digits\n0   0\n", "", "", 7},
    {"fill number wraps at 16 bits", 30, false, "0   65548\n", "\n\n\n\n\n\n", "", 36},
    {"a fill directive is not written", 0, false, "0   1\n", "", "", 0},
    {"doubling the line's own text", 0, false, "1  \\C:\\DIR\\\n", "C:\\\\DIR\\\\\n", "", 1},
    {"doubling reaches the suffix but not columns 1 to 4", 0, false, "1 11a1\n", "a1111\n", "", 1},
    {"a line of any length is one line", 0, false, "1  \\" + kLong + "\n",
     std::string(150, 'x') + "\\\\" + std::string(50, 'y') + "\n", "", 1},
    {"a last line without its line end", 0, false, "1   a\n1   b", "a\nb\n", "", 2},
    {"kind 2 goes to the side file, not counted", 3, true, "2   deferred\n1   now\n", "now\n",
     "deferred\n", 4},
    {"kind 2 of four characters writes an empty line there", 0, true, "2   \n2  \n", "", "\n", 0},
    {"kind 2 without a side file is discarded", 0, false, "2   lost\n1   kept\n", "kept\n", "", 1},
    {"fill counts only main output lines", 1, true, "2   a\n2   b\n0   4\n", "\n\n\n", "a\nb\n", 4},
};

TEST(FragmentExpander, LineKindsColumnsAndFill) {
  for (const ExpanderCase& c : kExpanderCases) {
    FragmentRun run;
    run.state().output.main_lines_written = c.lines_before;
    run.state().counters.screen_number = 123;
    if (c.side_file_open) run.open_side_file();
    run.fragment("qzproto.f05", c.fragment);
    run.expand("qzproto.f05");
    EXPECT_EQ(run.state().output.main_lines_written, c.lines_after) << c.name;
    if (c.side_file_open) {
      EXPECT_EQ(run.side_output(), c.side_expected) << c.name;
    }
    EXPECT_EQ(run.main_output(), c.main_expected) << c.name;
    EXPECT_EQ(run.out.str(), "") << c.name;
  }
}

TEST(FragmentExpander, ReadsLinesEndedByLfAlone) {
  FragmentRun run;
  testing::write_file(run.dir.file("prog/qzproto.f03"), "1   a\n1   b\r\n1   c\r\r\n");
  run.expand("qzproto.f03");
  // A CR that does not stand before the LF is part of the line.
  EXPECT_EQ(run.main_output(), "a\nb\nc\r\n");
}

TEST(FragmentExpander, SuccessiveExpansionsAppendAndCount) {
  FragmentRun run;
  run.fragment("qzproto.f01", "1   one\n1!  screen \n");
  run.fragment("qzproto.f06", "0   4\n1   end\n");
  run.expand("qzproto.f01");
  run.expand("qzproto.f06");
  run.expand("qzproto.f06");
  EXPECT_EQ(run.state().output.main_lines_written, 9u);
  EXPECT_EQ(run.state().run.program_directory, run.dir.file("prog") + "/");
  EXPECT_EQ(run.main_output(), "one\nscreen 1\n\n\nend\n\n\n\nend\n");
}

// A value may bring line ends of its own (a record field holding byte 10): every one of them is
// written CR LF, in the main output file and in the side file (and in the side file's bytes
// kept in memory), and the line still counts as one; a CR of the value stays as it is.
TEST(FragmentExpander, LineEndsInAValueAreWrittenAsTheTextFileHoldsThem) {
  struct Case {
    const char* name;
    const char* item_name;
    const char* fragment;
    const char* main_expected;  // as lf_text shows it
    const char* side_expected;
  };
  const Case cases[] = {
      {"no line end in the value", "ab", "1C  name \n2C  side \n", "name ab\n", "side ab\n"},
      {"a line end in the value", "a\nb", "1C  name \n2C; side \n", "name a\nb\n", "side a\nb;\n"},
      {"a value that ends in a line end", "ab\n", "1C  x\n", "xab\n\n", ""},
      {"a lone CR in the value", "a\rb", "1C  \n2C  \n", "a\rb\n", "a\rb\n"},
      {"doubling reaches the value, not its line ends", "a\\\nb", "1C \\\n", "a\\\\\nb\n", ""},
  };
  for (const Case& c : cases) {
    FragmentRun run;
    run.open_side_file();
    run.state().item.hierarchy.item_name = c.item_name;
    run.fragment("qzproto.f05", c.fragment);
    run.expand("qzproto.f05");
    EXPECT_EQ(run.state().output.main_lines_written, 1u) << c.name;
    EXPECT_EQ(run.main_output(), c.main_expected) << c.name;
    const std::string kept = run.state().output.side_file_bytes;
    EXPECT_EQ(run.side_output(), c.side_expected) << c.name;
    EXPECT_EQ(testing::read_file(run.state().output.side_file_path), kept) << c.name;
  }
}

// A fragment is opened and read at its first expansion; later expansions write the lines read
// then, whatever the file holds by that time, and no longer open it.
TEST(FragmentExpander, FragmentIsReadAtItsFirstExpansionOnly) {
  testing::MemoryFileSystem fs;
  FragmentRun run(fs);
  const std::string f05 = run.state().run.program_directory + "qzproto.f05";
  fs.files[f05] = "1#  row \r\n";
  run.expand("qzproto.f05");
  fs.files[f05] = "1   changed\r\n";
  run.expand("qzproto.f05");
  fs.files.erase(f05);
  run.expand("qzproto.f05");
  EXPECT_EQ(std::count(fs.calls.begin(), fs.calls.end(), "open_read " + f05), 1);
  run.state().output.main_output->close();
  EXPECT_EQ(fs.files[run.state().output.main_output_name], "row 0\r\nrow 0\r\nrow 0\r\n");
}

// Each fragment keeps its own lines, whatever its name: those numbered 1 to 19 and any other.
TEST(FragmentExpander, EveryFragmentKeepsItsOwnLines) {
  const char* const names[] = {"qzproto.f05", "qzproto.f15",  "qzproto.f00", "qzproto.f20",
                               "qzproto.f5x", "qzproto.f051", "other.txt"};
  testing::MemoryFileSystem fs;
  FragmentRun run(fs);
  const std::string dir = run.state().run.program_directory;
  for (const char* name : names) fs.files[dir + name] = std::string("1   ") + name + "\r\n";
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : names) {
      run.expand(name);
      fs.files[dir + name] = "1   changed\r\n";
    }
  }
  std::string expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : names) expected += std::string(name) + "\r\n";
  }
  for (const char* name : names) {
    EXPECT_EQ(std::count(fs.calls.begin(), fs.calls.end(), "open_read " + dir + name), 1) << name;
  }
  run.state().output.main_output->close();
  EXPECT_EQ(fs.files[run.state().output.main_output_name], expected);
}

TEST(FragmentExpander, FragmentFoundRegardlessOfCase) {
  FragmentRun run;
  testing::write_file(run.dir.file("prog/QZPROTO.F04"), "1   found\r\n");
  run.expand("qzproto.f04");
  EXPECT_EQ(run.main_output(), "found\n");
}

TEST(FragmentExpander, MissingFragmentEndsThroughTheFatalPause) {
  FragmentRun run;
  try {
    run.expand("qzproto.f09");
    FAIL() << "the run went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(run.out.str().rfind("Error has occurred trying to open qzproto.f09\n\n", 0), 0u)
      << run.out.str();
  EXPECT_EQ(run.main_output(), "");
}

// A full disk on either output file stops the run with the file's name.
TEST(FragmentExpander, WriteErrorsEndThroughTheFatalPause) {
  struct Case {
    const char* name;
    const char* fragment;
    bool side_file;
    const char* file;  // the file named in the message, within the run's directory
  };
  const Case cases[] = {
      {"main output", "1   a\n", false, "P.qzs"},
      {"main output on a fill line", "0   5\n", false, "P.qzs"},
      {"side file", "2   a\n", true, "P.qzt"},
  };
  for (const Case& c : cases) {
    testing::FailingWriteFileSystem failing(real_file_system(), 1);
    FragmentRun run(failing);
    run.state().output.main_lines_written = 1;
    if (c.side_file) run.open_side_file();
    run.fragment("qzproto.f05", c.fragment);
    try {
      run.expand("qzproto.f05");
      ADD_FAILURE() << c.name << ": the run went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1) << c.name;
    }
    const std::string message = "Error writing " + run.dir.file(c.file) + "\n\n";
    EXPECT_EQ(run.out.str().rfind(message, 0), 0u) << c.name << ": " << run.out.str();
  }
}

}  // namespace
}  // namespace qz
