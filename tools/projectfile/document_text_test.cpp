#include "tools/projectfile/document_text.h"

#include <gtest/gtest.h>

namespace qz::projectfile {
namespace {

TEST(DocumentText, TheTextAsADocumentScreenShowsIt) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"CR LF and LF lines", "one\r\ntwo\nthree", "one\ntwo\nthree"},
      {"a CR alone stays", "a\rb\r", "a\rb\r"},
      {"tabs to every 8th column", "\tx\nab\tc\n1234567\t8\n12345678\t9",
       "        x\nab      c\n1234567 8\n12345678        9"},
      {"Ctrl-Z ends the text", "end\x1a after", "end"},
      {"code page 437 bytes as written", "Caf\x82 \x01 \xdb", "Caf\x82 \x01 \xdb"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_TRUE(document_text(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), text))
        << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST(DocumentText, NulBytesOrMoreThanAMegabyteAreNotText) {
  struct Case {
    const char* name;
    std::string file;
    bool text;
  };
  const Case cases[] = {
      {"a NUL", std::string("ab\0cd", 5), false},
      {"a NUL after Ctrl-Z", std::string("ab\x1a\0", 4), false},
      {"exactly 1 MB", std::string(kMaxDocumentBytes, 'x'), true},
      {"one byte more", std::string(kMaxDocumentBytes + 1, 'x'), false},
  };
  for (const auto& c : cases) {
    std::string text = "old";
    EXPECT_EQ(document_text(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), text),
              c.text)
        << c.name;
    if (!c.text) {
      EXPECT_EQ(text, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace qz::projectfile
