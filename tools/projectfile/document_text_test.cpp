/*
 * Checks document_text and utf8_document with tables of small files, each case named so that a
 * failure tells which one broke. The first test covers the text as it is shown, the second the
 * files refused as not text, and the third what counts as UTF-8.
 */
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
  // A tab fills up to the next multiple of 8: after "ab" it adds six blanks, after seven
  // characters one, and after eight a full eight. "Äpfel" is six bytes in UTF-8 but five
  // characters, so its tab adds three blanks, as in the code page 437 case with five bytes. In the
  // last case 0xFF makes the file invalid UTF-8, so the three mark bytes count as text.
  const Case cases[] = {
      {"CR LF and LF lines", "one\r\ntwo\nthree", "one\ntwo\nthree"},
      {"a CR alone stays", "a\rb\r", "a\rb\r"},
      {"tabs to every 8th column", "\tx\nab\tc\n1234567\t8\n12345678\t9",
       "        x\nab      c\n1234567 8\n12345678        9"},
      {"Ctrl-Z ends the text", "end\x1a after", "end"},
      {"code page 437 bytes as written", "Caf\x82 \x01 \xdb", "Caf\x82 \x01 \xdb"},
      {"empty", "", ""},
      {"UTF-8: a tab's column counts characters", "\xc3\x84pfel\tx\n\xe2\x98\xba\ty",
       "\xc3\x84pfel   x\n\xe2\x98\xba       y"},
      {"UTF-8: the byte order mark is left out", "\xef\xbb\xbf\xc3\xa9\tx", "\xc3\xa9       x"},
      {"code page 437: a tab's column counts bytes", "\x8epfel\tx", "\x8epfel   x"},
      {"a byte order mark of a code page 437 text stays", "\xef\xbb\xbf!\xff", "\xef\xbb\xbf!\xff"},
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
  // The lengths are given because a std::string made from a literal alone would end at the first
  // NUL.
  const Case cases[] = {
      {"a NUL", std::string("ab\0cd", 5), false},
      {"a NUL after Ctrl-Z", std::string("ab\x1a\0", 4), false},
      {"exactly 1 MB", std::string(kMaxDocumentBytes, 'x'), true},
      {"one byte more", std::string(kMaxDocumentBytes + 1, 'x'), false},
  };
  for (const auto& c : cases) {
    // Starts with old content, so the check below shows that a refused file clears it.
    std::string text = "old";
    EXPECT_EQ(document_text(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), text),
              c.text)
        << c.name;
    if (!c.text) {
      EXPECT_EQ(text, "") << c.name;
    }
  }
}

TEST(DocumentText, Utf8IsWellFormedWithACharacterOfMoreThanOneByte) {
  struct Case {
    const char* name;
    std::string file;
    bool utf8;
  };
  // The malformed cases fail at different checks: E0 80 AF decodes to 0x2F, below the 0x800 that
  // three bytes need; ED A0 80 gives the surrogate U+D800; F4 90 80 80 gives U+110000. The literal
  // with 0x80 is split because a hex escape takes in any hex digit that follows, and "b" is one.
  const Case cases[] = {
      {"ASCII only", "plain text\r\n", false},
      {"two bytes", "Caf\xc3\xa9", true},
      {"three bytes", "\xe2\x80\x94", true},
      {"four bytes", "\xf0\x9f\x98\x80", true},
      {"code page 437", "Caf\x82", false},
      {"a lone continuation byte",
       "a\x80"
       "b\xc3\xa9",
       false},
      {"cut short", "\xc3\xa9\xc3", false},
      {"overlong", "\xc0\xaf\xc3\xa9", false},
      {"overlong of three bytes", "\xe0\x80\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"what follows a Ctrl-Z does not count", "\xc3\xa9\x1a\xff", true},
      {"nor makes it UTF-8", "abc\x1a\xc3\xa9", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_document(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()), c.utf8)
        << c.name;
  }
}

}  // namespace
}  // namespace qz::projectfile
