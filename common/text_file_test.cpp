/*
 * Checks the line-end translation in both directions against files held in memory. The reader
 * cases go through pieces(), which collects what read_piece returns until it reports that nothing
 * is left.
 */
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/testing/memory_file_system.h"

namespace qz {
namespace {

using testing::MemoryFileSystem;

TEST(TextWriter, WritesCrLfLineEnds) {
  MemoryFileSystem fs;
  auto f = fs.create("out.txt");
  TextWriter w(*f);
  EXPECT_TRUE(w.write("a\nb"));
  EXPECT_TRUE(w.write_line("c"));
  EXPECT_TRUE(w.write_line(""));
  f->close();
  EXPECT_EQ(fs.files["out.txt"], "a\r\nbc\r\n\r\n");
}

// Splits the content into pieces of at most max characters; an empty file gives an empty list.
std::vector<std::string> pieces(const std::string& content, size_t max) {
  MemoryFileSystem fs;
  fs.files["in"] = content;
  auto f = fs.open_read("in");
  TextReader r(*f);
  std::vector<std::string> out;
  std::string piece;
  while (r.read_piece(piece, max)) out.push_back(piece);
  return out;
}

TEST(TextReader, ReadsLinesAsTextMode) {
  struct Case {
    const char* name;
    std::string content;
    size_t max;
    std::vector<std::string> expected;
  };
  // The limit counts the '\n' but not the dropped CR. With max 79, 78 characters and their line
  // end fit in one piece, while 79 characters fill it and leave "\n" as a piece of its own.
  const Case cases[] = {
      {"CR LF and LF both end lines", "ab\r\ncd\nef", std::string::npos, {"ab\n", "cd\n", "ef"}},
      {"lone CR stays", "a\rb\r\n", std::string::npos, {"a\rb\n"}},
      {"CR at end of file stays", "a\r", std::string::npos, {"a\r"}},
      {"empty file", "", std::string::npos, {}},
      {"78 characters are one piece",
       std::string(78, 'x') + "\r\n",
       79,
       {std::string(78, 'x') + "\n"}},
      {"79 characters are two pieces",
       std::string(79, 'x') + "\r\n",
       79,
       {std::string(79, 'x'), "\n"}},
      {"long line in pieces",
       std::string(160, 'y') + "\n",
       79,
       {std::string(79, 'y'), std::string(79, 'y'), "yy\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.content, c.max), c.expected) << c.name;
}

TEST(TextReader, CrLfAcrossBufferBoundary) {
  // The CR is byte 65536, which is 16 * 4096, so with full reads it ends one reader buffer and its
  // LF starts the next.
  std::string content(65535, 'z');
  content += "\r\nnext\r\n";
  auto got = pieces(content, std::string::npos);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(65535, 'z') + "\n");
  EXPECT_EQ(got[1], "next\n");
}

}  // namespace
}  // namespace qz
