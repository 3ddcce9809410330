#include "generator/screen_side_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_system_wrapper.h"
#include "common/testing/temp_dir.h"
#include "common/text_file.h"
#include "generator/testing/fragment_test_run.h"

namespace qz {
namespace {

using fragment_testing::FragmentRun;
using Pieces = std::vector<std::string>;

// Text as a text file holds it: every '\n' written as CR LF.
std::string crlf(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// The side file read back from the disk in its pieces of at most 79 characters.
Pieces pieces_read_back(const std::string& path) {
  auto file = real_file_system().open_read(path);
  if (!file) return {"<cannot be opened>"};
  TextReader reader(*file);
  Pieces pieces;
  std::string piece;
  while (reader.read_piece(piece, kSidePieceMax)) pieces.push_back(piece);
  return pieces;
}

Pieces with_last(Pieces pieces, const std::string& last) {
  pieces.push_back(last);
  return pieces;
}

const std::string x77(77, 'x');
const std::string x78(78, 'x');
const std::string x79(79, 'x');

// What a screen writes to its side file, in the writes it makes them, and the pieces the
// append copies into the main output file (each one line there).
struct SideCase {
  const char* name;
  std::vector<std::string> writes;  // text with '\n' line ends
  Pieces pieces;
};

const SideCase kSideCases[] = {
    {"nothing written", {}, {}},
    {"an empty line", {"\n"}, {"\n"}},
    {"empty lines between lines", {"a\n\n\nb\n"}, {"a\n", "\n", "\n", "b\n"}},
    {"one line in several writes, two in one", {"ab", "c\nde", "f\n"}, {"abc\n", "def\n"}},
    {"78 characters and the line end: one piece", {x78 + "\n"}, {x78 + "\n"}},
    {"79 characters: then the line end alone", {x79 + "\n"}, {x79, "\n"}},
    {"80 characters", {x79 + "x\n"}, {x79, "x\n"}},
    {"158 characters: two pieces, then the line end", {x79 + x79 + "\n"}, {x79, x79, "\n"}},
    {"a line longer than a read of the file",
     {std::string(79 * 63 + 23, 'x') + "\n"},
     with_last(Pieces(63, x79), std::string(23, 'x') + "\n")},
    {"a CR inside a line is a character", {"a\rb\n"}, {"a\rb\n"}},
    {"a CR before the line end", {"ab\r\n"}, {"ab\r\n"}},
    {"a CR that ends a write, the line end in the next", {"ab\r", "\n", "c\n"}, {"ab\r\n", "c\n"}},
    {"77 characters, a CR and the line end: one piece", {x77 + "\r\n"}, {x77 + "\r\n"}},
    {"78 characters and a CR fill a piece", {x78 + "\r\n"}, {x78 + "\r", "\n"}},
    {"a last line without line end", {"ab\ncd"}, {"ab\n", "cd"}},
    {"a CR at the very end", {"ab\r"}, {"ab\r"}},
    {"NUL and the DOS end of text are characters like any",
     {std::string("a\0b\x1a\n", 5)},
     {std::string("a\0b\x1a\n", 5)}},
};

// The deferred lines that the append copies from memory are the pieces that reading the side
// file back from the disk gives, and the side file holds the bytes written, also over an
// older, longer side file.
TEST(ScreenSideFile, AppendFromMemoryGivesWhatReadingTheFileBackGives) {
  for (const SideCase& c : kSideCases) {
    FragmentRun run;
    const std::string older = crlf(std::string(200, 'o') + "\n" + std::string(200, 'p') + "\n");
    testing::write_file(run.dir.file("P.qzt"), older);
    GenerationState& s = run.state();
    s.output.main_lines_written = 7;
    open_screen_side_file(run.ctx->run_files());
    for (const std::string& text : c.writes) write_screen_side_file(run.ctx->run_files(), text);
    std::string written;
    for (const std::string& text : c.writes) written += text;
    EXPECT_EQ(s.output.side_file_bytes, crlf(written)) << c.name;

    append_screen_side_file(run.ctx->run_files());
    EXPECT_EQ(s.output.side_file, nullptr) << c.name;
    EXPECT_EQ(testing::read_file(run.dir.file("P.qzt")), crlf(written)) << c.name;
    EXPECT_EQ(pieces_read_back(run.dir.file("P.qzt")), c.pieces) << c.name;
    EXPECT_EQ(side_file_pieces(crlf(written)), c.pieces) << c.name;

    std::string main_expected;
    for (const std::string& piece : c.pieces) main_expected += crlf(piece);
    s.output.main_output->close();
    EXPECT_EQ(testing::read_file(s.output.main_output_name), main_expected) << c.name;
    EXPECT_EQ(s.output.main_lines_written, 7 + c.pieces.size()) << c.name;
    EXPECT_EQ(run.out.str(), "") << c.name;
  }
}

// A file system on which another program writes `other_bytes` to the side file after this run
// closed it and before it opens it again for reading, as a second run on the same project does.
class SharedSideFile : public FileSystemWrapper {
 public:
  SharedSideFile() : FileSystemWrapper(real_file_system()) {}
  std::string side_path;
  std::string other_bytes;

  std::unique_ptr<WriteFile> rewrite(const std::string& name) override {
    return target().rewrite(name);
  }
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    if (name == side_path) testing::write_file(name, other_bytes);
    return target().open_read(name);
  }
};

TEST(ScreenSideFile, WhatAnotherRunWritesToTheSideFileNeverReachesTheApplication) {
  struct Case {
    const char* name;
    std::string other_bytes;  // what the other run leaves in the side file
  };
  const std::vector<Case> cases = {
      {"lines of another screen", "hotfor=Bend\r\nside item ALB\r\nside item ALC\r\n"},
      {"emptied", ""},
      {"a line cut in the middle", "side it"},
  };
  for (const Case& c : cases) {
    SharedSideFile fs;
    FragmentRun run(fs);
    fs.side_path = run.dir.file("P.qzt");
    fs.other_bytes = c.other_bytes;
    open_screen_side_file(run.ctx->run_files());
    write_screen_side_file(run.ctx->run_files(), "side of start_up\n");
    write_screen_side_file(run.ctx->run_files(), "side item A\nside item B\n");
    append_screen_side_file(run.ctx->run_files());
    EXPECT_EQ(run.main_output(), "side of start_up\nside item A\nside item B\n") << c.name;
    EXPECT_EQ(run.state().output.main_lines_written, 3u) << c.name;
  }
}

}  // namespace
}  // namespace qz
