#include "tools/projectfile/import_naming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qz::projectfile {
namespace {

TEST(EntryName, TakesTheNameFromTheFileName) {
  struct Case {
    const char* file_name;
    bool folder;
    const char* name;  // code page 437 bytes
    bool numbered;
    const char* number;
    size_t notes;
  };
  const Case cases[] = {
      {"Robin.jpg", false, "Robin", false, "", 0},
      {"01 Birds", true, "Birds", true, "1", 0},
      {"007_secret_agent.png", false, "secret agent", true, "7", 0},
      {"2 3 4.txt", false, "3 4", true, "2", 0},
      {"1984.txt", false, "1984", false, "", 0},         // no blank or '_' after the number
      {"12abc.txt", false, "12abc", false, "", 0},       //
      {"v1.2 notes", true, "v1.2 notes", false, "", 0},  // a folder keeps its dots
      {"archive.tar.gz", false, "archive.tar", false, "", 0},
      {"__init__.md", false, "init", false, "", 0},       // '_' as blanks, trimmed
      {"  padded  .txt", false, "padded", false, "", 0},  //
      {"01_.jpg", false, "1", true, "1", 0},              // nothing after the number: the number
      {"000 zero.txt", false, "zero", true, "0", 0},      //
      {"Café Möwe.jpg", false, "Caf\x82 M\x94we", false, "", 0},
      {"Cafe\xCC\x81.jpg", false, "Caf\x82", false, "", 0},  // e and a combining acute
      {"Rotkehlchen \xF0\x9F\x90\xA6.jpg", false, "Rotkehlchen", false, "", 1},
      {"\xF0\x9F\x90\xA6.jpg", false, "Untitled", false, "", 1},
      {"a\xFF"
       "b.txt",
       false, "ab", false, "", 1},                                          // not UTF-8
      {"line\nend.txt", false, "lineend", false, "", 1},                    // a control character
      {"arrow \xE2\x86\x92 here.txt", false, "arrow  here", false, "", 1},  // → is byte 0x1A
      {"smile \xE2\x98\xBA.txt", false, "smile \x01", false, "", 0},        // ☺ is byte 0x01
      {"\xC2\xBD \xC3\xA9t\xC3\xA9.txt", false, "\xAB \x82t\x82", false, "", 0},  // ½ été
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const EntryName n = entry_name(c.file_name, c.folder);
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.numbered, c.numbered);
    EXPECT_EQ(n.number, c.number);
    EXPECT_EQ(n.notes.size(), c.notes);
  }
}

TEST(EntryName, NamesWhatItLeavesOutAndCutsToTheField) {
  EntryName n = entry_name("Vogel \xF0\x9F\x90\xA6\xF0\x9F\x90\xA6 \xE2\x82\xAC.jpg", false);
  EXPECT_EQ(n.name, "Vogel");
  ASSERT_EQ(n.notes.size(), 2u);  // each character once
  EXPECT_EQ(n.notes[0], "its name's character U+1F426 is not in code page 437 and is left out");
  EXPECT_EQ(n.notes[1], "its name's character U+20AC is not in code page 437 and is left out");
  n = entry_name("tab\there.txt", false);
  ASSERT_EQ(n.notes.size(), 1u);
  EXPECT_EQ(n.notes[0],
            "its name's character U+0009 would end the line the name is carried in and is left "
            "out");

  const std::string long_name = "A very long name of a picture that goes on and on and on";
  n = entry_name(long_name + ".png", false);
  // Cut to 40, and the blank that then ends it goes too.
  EXPECT_EQ(n.name, "A very long name of a picture that goes");
  ASSERT_EQ(n.notes.size(), 1u);
  EXPECT_EQ(n.notes[0], "its name has 56 characters; cut to the 40 an item's name holds");
  n = entry_name("Another long name of a picture, which goes on and on", false);
  EXPECT_EQ(n.name, "Another long name of a picture, which go");
  EXPECT_EQ(n.name.size(), kMaxItemNameChars);
  // A cut that ends in a blank loses the blank too.
  n = entry_name(std::string(39, 'x') + " yz", true);
  EXPECT_EQ(n.name, std::string(39, 'x'));
  // The width counts code page 437 bytes: 40 é are 80 bytes of UTF-8 but fit.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  n = entry_name(accents, true);
  EXPECT_EQ(n.name, std::string(40, '\x82'));
  EXPECT_TRUE(n.notes.empty());
}

TEST(ComesBefore, OrdersNumberedEntriesByValueThenTheRestByName) {
  const std::vector<std::string> files = {"notes.txt", "10 Fish", "b.jpg", "2 Birds",
                                          "A.png",     "02 Bees", "a.png", "1 Ants"};
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return comes_before(entry_name(a, false), a, entry_name(b, false), b);
  });
  const std::vector<std::string> expected = {"1 Ants", "02 Bees", "2 Birds", "10 Fish",
                                             "A.png",  "a.png",   "b.jpg",   "notes.txt"};
  EXPECT_EQ(sorted, expected);
  // Never equal: the same name from two files is told apart by the file names.
  EXPECT_TRUE(
      comes_before(entry_name("x.jpg", false), "x.jpg", entry_name("x.png", false), "x.png"));
  EXPECT_FALSE(
      comes_before(entry_name("x.png", false), "x.png", entry_name("x.jpg", false), "x.jpg"));
  // A number of any length.
  const std::string big = "123456789012345678901234567890 big.txt";
  EXPECT_TRUE(
      comes_before(entry_name("99 small.txt", false), "99 small.txt", entry_name(big, false), big));
}

TEST(GroupHotKeys, TakesTheFirstLetterNotYetTaken) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string keys;  // '\0' for none
  };
  const Case cases[] = {
      {"first letters", {"Birds", "Fish", "Ants"}, "BFA"},
      {"taken in either case", {"Birds", "bees", "Bats"}, std::string("Bea", 3)},
      {"digits and signs are not letters", {"1st", "2-go"}, "sg"},
      {"all taken", {"ab", "ba", "Ab"}, std::string("ab\0", 3)},
      {"no letter at all", {"123", "x"}, std::string("\0x", 2)},
      {"accented capitals fold to their small letters",
       {"\x8E"
        "rger",
        "\x84pfel"},
       std::string("\x8Ep", 2)},  // Ärger, äpfel: ä is taken by Ä
      {"Greek letters", {"\xE0lpha", "\xE0"}, std::string("\xE0\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<char> keys = group_hot_keys(c.names);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), c.keys);
  }
}

TEST(GroupCodeCharacters, GiveEveryItemOfAGroupItsOwnCharacterInOrder) {
  EXPECT_EQ(group_code_characters(3), "123");
  EXPECT_EQ(group_code_characters(12), "123456789ABC");
  const std::string narrow = group_code_characters(61);
  EXPECT_EQ(narrow.back(), 'z');
  EXPECT_EQ(max_group_items(), 204u);
  for (const size_t count : {size_t{1}, size_t{61}, size_t{62}, size_t{100}, max_group_items()}) {
    SCOPED_TRACE(count);
    const std::string chars = group_code_characters(count);
    ASSERT_EQ(chars.size(), count);
    // Sorted by byte value, so the index shows them in this order; each once.
    EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end(), [](char a, char b) {
      return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    }));
    EXPECT_EQ(std::set<char>(chars.begin(), chars.end()).size(), count);
    // Never what the index marks an item's own screen with, a deleted item begins with, a
    // folder separator, or what ends a line.
    for (const char c : std::string("0/\\\n\r\x1A \x7F\xFF", 9)) {
      EXPECT_EQ(chars.find(c), std::string::npos) << static_cast<int>(c);
    }
  }
  EXPECT_EQ(group_code_characters(62).substr(0, 10), "123456789:");
  EXPECT_EQ(group_code_characters(max_group_items() + 1), "");
}

TEST(FileStem, IsCapitalsDigitsAndSingleUnderscores) {
  struct Case {
    const char* name;
    const char* stem;
  };
  const Case cases[] = {
      {"Robin", "ROBIN"},
      {"Rock dove 2", "ROCK_DOVE_2"},
      {"  --odd--  name!! ", "ODD_NAME"},
      {"Caf\x82 M\x94we \xE1", "CAFE_MOWE_S"},
      {"\x9B\x9C", "ITEM"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_stem(c.name), c.stem) << c.name;
}

TEST(FileNames, HandsOutEachNameOnceWithinTheField) {
  FileNames names(60);
  EXPECT_EQ(names.take("pictures/", "ROBIN", ".PCX"), "pictures/ROBIN.PCX");
  EXPECT_EQ(names.take("pictures/", "ROBIN", ".PCX"), "pictures/ROBIN_2.PCX");
  EXPECT_EQ(names.take("pictures/", "ROBIN", ".PCX"), "pictures/ROBIN_3.PCX");
  EXPECT_EQ(names.take("icons/", "ROBIN", ".PCC"), "icons/ROBIN.PCC");
  EXPECT_EQ(names.take("documents/", "ROBIN", ".TXT"), "documents/ROBIN.TXT");
  // The longest stem, with the longest folder and a number, still fits a 61-byte field.
  const std::string stem = file_stem(std::string(60, 'x'));
  EXPECT_EQ(names.take("documents/", stem, ".TXT"), "documents/" + stem + ".TXT");
  for (int i = 2; i <= 120; ++i) EXPECT_LE(names.take("documents/", stem, ".TXT").size(), 60u);
  // A stem is shortened as far as the number needs.
  FileNames short_names(20);
  EXPECT_EQ(short_names.take("pictures/", "ABCDEFGHIJ", ".PCX"), "pictures/ABCDEFG.PCX");
  EXPECT_EQ(short_names.take("pictures/", "ABCDEFGHIJ", ".PCX"), "pictures/ABCDE_2.PCX");
  EXPECT_EQ(short_names.take("pictures/", "ABCDEF_HIJ", ".PCX"), "pictures/ABCDEF.PCX");
}

TEST(TextToCp437, MapsUtf8AndKeepsOtherTextAsItIs) {
  MappedText t = text_to_cp437(
      "\xEF\xBB\xBF"
      "Caf\xC3\xA9 \xE2\x82\xAC 5\r\nnext\tline\n");
  EXPECT_TRUE(t.utf8);
  EXPECT_EQ(t.bytes, "Caf\x82 ? 5\r\nnext\tline\n");
  EXPECT_EQ(t.replaced, 1u);
  // Pictures that would read as a line end, a tab or the end of the text become '?'.
  t = text_to_cp437("a \xE2\x86\x92 b \xE2\x99\xAA c \xE2\x97\x8B d \xE2\x98\xBA");
  EXPECT_EQ(t.bytes, "a ? b ? c ? d \x01");
  EXPECT_EQ(t.replaced, 3u);
  t = text_to_cp437("M\x94we in code page 437 already");
  EXPECT_FALSE(t.utf8);
  EXPECT_EQ(t.bytes, "M\x94we in code page 437 already");
  EXPECT_EQ(t.replaced, 0u);
}

}  // namespace
}  // namespace qz::projectfile
