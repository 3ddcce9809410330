/*
 * Runs parse_description over JSON written in the tests and compares the record fields, errors,
 * places and warnings that come back. Many cases go through description(), which supplies a sound
 * frame so that the part passed in decides the result. The larger tests are tables of a name for
 * the failure output, the JSON and, for refusals, the exact message. Messages are compared as
 * whole strings, so a new wording in the parser has to be made here as well.
 */
#include "tools/projectfile/description_parser.h"

#include <gtest/gtest.h>

namespace qz::projectfile {
namespace {

// A description whose only fault is the given part; `hierarchy` and `viewable` are the JSON
// arrays' contents.
std::string description(
    const std::string& hierarchy, const std::string& viewable = "",
    const std::string& settings = R"("screen_width_px": 640, "screen_height_px": 480)") {
  // The arguments are pasted in as they stand: the caller writes the braces of each item and the
  // commas between items, and an empty string gives an empty array. The settings come without
  // their outer braces.
  return R"({"settings": {)" + settings + R"(}, "hierarchy": [)" + hierarchy +
         R"(], "viewable_items": [)" + viewable + "]}";
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

// The numbers include both ends of int16_t (32767 and -32768) and of int32_t, so a field stored in
// a narrower type would show. The first viewable item leaves out item_number and the second gives
// one that is not its position.
TEST(DescriptionParser, ReadsEveryField) {
  const auto parsed = parse_description(R"({
    "settings": {"column_gap_tenths": 10, "colour_1": 1, "colour_2": 2, "colour_3": 3,
                 "colour_4": 4, "colour_5": 5, "colour_6": -6, "viewable_picture_pages": 1,
                 "screen_width_px": 640, "screen_height_px": 350, "row_gap_tenths": 15},
    "hierarchy": [
      {"wbs": "1", "viewable_number": 2, "item_name": "Ships", "icon_file": "SHIP",
       "hot_key": "S", "rect_x1": -5, "rect_y1": 6, "rect_x2": 32767, "rect_y2": -32768,
       "extra_text_1": "one", "extra_text_2": "two"},
      {"wbs": "2"}
    ],
    "viewable_items": [
      {"pathname": "A.PCX"},
      {"item_number": 9, "pathname": "DOC.TXT", "label": "Doc", "icon_file": "D",
       "item_name": "Document", "hot_key": "ö", "extra_number_1": -2147483648,
       "extra_number_2": 2147483647, "extra_number_3": 3, "flags": 255}
    ]
  })");
  // The text after << is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  const auto& d = parsed.description;
  EXPECT_EQ(d.settings.column_gap_tenths, 10);
  // The keys count from 1 and the array from 0: colour_1 lands in colour[0] and colour_6 in
  // colour[5].
  EXPECT_EQ(d.settings.colour[0], 1);
  EXPECT_EQ(d.settings.colour[5], -6);
  EXPECT_EQ(d.settings.viewable_picture_pages, 1);
  EXPECT_EQ(d.settings.screen_width_px, 640);
  EXPECT_EQ(d.settings.screen_height_px, 350);
  EXPECT_EQ(d.settings.row_gap_tenths, 15);
  ASSERT_EQ(d.hierarchy.size(), 2u);
  const auto& h = d.hierarchy[0];
  EXPECT_EQ(h.wbs, "1");
  EXPECT_EQ(h.viewable_number, 2);
  EXPECT_EQ(h.item_name, "Ships");
  EXPECT_EQ(h.icon_file, "SHIP");
  EXPECT_EQ(h.hot_key, 'S');
  EXPECT_EQ(h.rect_x1, -5);
  EXPECT_EQ(h.rect_y1, 6);
  EXPECT_EQ(h.rect_x2, 32767);
  EXPECT_EQ(h.rect_y2, -32768);
  EXPECT_EQ(h.extra_text_1, "one");
  EXPECT_EQ(h.extra_text_2, "two");
  EXPECT_EQ(d.hierarchy[1].wbs, "2");
  // The second record gives a wbs and nothing else, so these are the values of fields left out: 0
  // for no viewable item and NUL for no hot key.
  EXPECT_EQ(d.hierarchy[1].viewable_number, 0);
  EXPECT_EQ(d.hierarchy[1].hot_key, '\0');
  ASSERT_EQ(d.viewable_items.size(), 2u);
  EXPECT_EQ(d.viewable_items[0].item_number, 1) << "item_number defaults to the position";
  EXPECT_EQ(d.viewable_items[0].pathname, "A.PCX");
  const auto& v = d.viewable_items[1];
  EXPECT_EQ(v.item_number, 9);
  EXPECT_EQ(v.label, "Doc");
  EXPECT_EQ(v.icon_file, "D");
  EXPECT_EQ(v.item_name, "Document");
  // The ö is two bytes in the UTF-8 text but one character, and it is kept as its single code page
  // 437 byte, 0x94.
  EXPECT_EQ(v.hot_key, '\x94');
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value has
  // no int literal of its own.
  EXPECT_EQ(v.extra_number_1, -2147483647 - 1);
  EXPECT_EQ(v.extra_number_2, 2147483647);
  EXPECT_EQ(v.extra_number_3, 3);
  // 255 has bit 0x40 set, and item_number 9 is not the position either. Both are matters for a
  // warning, not an error, so the check on errors above still holds.
  EXPECT_EQ(v.flags, 255);
}

// Three ways to leave the settings out must end in the same values. The last case, an empty
// object, also shows that the hierarchy and the viewable items may be missing.
TEST(DescriptionParser, SettingsLeftOutTakeUsableDefaults) {
  struct Case {
    const char* name;
    std::string json;
  };
  const Case cases[] = {
      {"no settings", R"({"hierarchy": [{"wbs": "1"}]})"},
      {"empty settings", R"({"settings": {}, "hierarchy": [{"wbs": "1"}]})"},
      {"empty description", "{}"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_description(c.json);
    ASSERT_TRUE(parsed.errors.empty()) << c.name << ": " << parsed.errors[0];
    const Settings& s = parsed.description.settings;
    EXPECT_EQ(s.screen_width_px, 640) << c.name;
    EXPECT_EQ(s.screen_height_px, 480) << c.name;
    EXPECT_EQ(s.column_gap_tenths, 10) << c.name;
    EXPECT_EQ(s.row_gap_tenths, 10) << c.name;
    EXPECT_EQ(s.viewable_picture_pages, 0) << c.name;
    // These six values, like the 640 x 480 screen and the gaps of 10, are also spelled out in the
    // settings text of description_schema.cpp; a change of default has to be made in both places.
    const int8_t colours[] = {1, 15, 14, 0, 11, 4};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.colour[i], colours[i]) << c.name << " colour " << i;
  }
  // A field that is given keeps its value, 0 included, while the others take their default.
  const auto parsed = parse_description(
      R"({"settings": {"screen_height_px": 350, "colour_4": 7, "colour_1": 0, "row_gap_tenths": 0}})");
  ASSERT_TRUE(parsed.errors.empty());
  const Settings& s = parsed.description.settings;
  EXPECT_EQ(s.screen_width_px, 640);
  EXPECT_EQ(s.screen_height_px, 350);
  // The default here would be 1, and 10 for row_gap_tenths below, so a parser that took 0 to mean
  // left out would fail on both.
  EXPECT_EQ(s.colour[0], 0);
  EXPECT_EQ(s.colour[1], 15);
  EXPECT_EQ(s.colour[3], 7);
  EXPECT_EQ(s.row_gap_tenths, 0);
  EXPECT_EQ(s.column_gap_tenths, 10);
}

TEST(DescriptionParser, TextIsStoredInCodePage437) {
  const auto parsed = parse_description(description(R"({"wbs": "1", "item_name": "Café ▒ ½"})"));
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  // Each character is one byte here, whatever its length in UTF-8. A hex escape runs on over all
  // hex digits that follow it, so the spaces after \x82 and \xB1 also serve to end the escapes.
  EXPECT_EQ(parsed.description.hierarchy[0].item_name, "Caf\x82 \xB1 \xAB");
}

// The parser refuses keys it does not know, so these have to be let through by name: comment at
// the top level, in settings and in an item, and the index object. The keys inside index raise no
// error either.
TEST(DescriptionParser, CommentsAndTheIndexOfADumpAreIgnored) {
  const auto parsed = parse_description(R"({"comment": "a sample",
    "settings": {"comment": "VGA", "screen_width_px": 640, "screen_height_px": 480},
    "hierarchy": [{"comment": "top", "wbs": "1"}],
    "index": {"form": "binary", "entries": [{"level": 1}]}})");
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  EXPECT_EQ(parsed.description.hierarchy.size(), 1u);
}

// These cases sit on a limit or just inside it, and RefusalsNameTheItemAndTheField takes several
// of the same fields one step further: 41 characters of item_name pass here and 42 are refused
// there.
TEST(DescriptionParser, LimitsThatStillFit) {
  struct Case {
    const char* name;
    std::string json;
  };
  // The wbs has three limits. With viewable_number -1 a code may have 100 characters. Left out,
  // viewable_number counts as 0, the item gets a second index entry that is one character longer,
  // and 99 is the most. A code that begins with 0 is a deleted record, is held to neither index
  // limit and may fill its field: the 0 and 101 ones make 102.
  const Case cases[] = {
      {"item_name of 40", description(R"({"wbs": "1", "item_name": ")" + repeat('n', 40) + "\"}")},
      {"icon_file of 60", description(R"({"wbs": "1", "icon_file": ")" + repeat('i', 60) + "\"}")},
      {"extra_text_2 of 60",
       description(R"({"wbs": "1", "extra_text_2": ")" + repeat('x', 60) + "\"}")},
      {"item_name of 40 two-byte characters", description(R"({"wbs": "1", "item_name": ")" +
                                                          [] {
                                                            // Forty times é is 80 bytes of UTF-8, more than the
                                                            // 41 that the field holds, but 40 bytes in code page
                                                            // 437. The case would fail if the width were checked
                                                            // before the text is mapped.
                                                            std::string s;
                                                            for (int i = 0; i < 40; ++i) s += "é";
                                                            return s;
                                                          }() +
                                                          "\"}")},
      {"wbs of 100 without second index entry",
       description(R"({"wbs": ")" + repeat('1', 100) + R"(", "viewable_number": -1})")},
      {"wbs of 99 with second index entry", description(R"({"wbs": ")" + repeat('1', 99) + "\"}")},
      {"every text field filling its width",
       description(R"({"wbs": "1", "item_name": ")" + repeat('n', 41) + R"(", "icon_file": ")" +
                       repeat('i', 61) + R"(", "extra_text_1": ")" + repeat('x', 61) +
                       R"(", "extra_text_2": ")" + repeat('y', 61) + "\"}",
                   R"({"pathname": ")" + repeat('p', 61) + R"(", "label": ")" + repeat('l', 41) +
                       R"(", "icon_file": ")" + repeat('c', 61) + R"(", "item_name": ")" +
                       repeat('m', 41) + "\"}")},
      {"deleted record's wbs filling its field",
       description(R"({"wbs": "0)" + repeat('1', 101) + R"(", "viewable_number": 0})")},
      {"viewable_number at the last item",
       description(R"({"wbs": "1", "viewable_number": 2})", R"({}, {})")},
      {"viewable_number -7", description(R"({"wbs": "1", "viewable_number": -7})")},
      {"screen of 8 x 8", description("", "", R"("screen_width_px": 8, "screen_height_px": 8)")},
      {"hot_key empty", description(R"({"wbs": "1", "hot_key": ""})")},
      {"empty hierarchy", description("")},
      {"flags 0", description("", R"({"flags": 0})")},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_description(c.json);
    EXPECT_TRUE(parsed.errors.empty()) << c.name << ": " << parsed.errors[0];
  }
}

// One fault must give one message and none that merely follows from it. A viewable_number of
// 2147483648 is refused for its range and not reported again as pointing past the last viewable
// item, though that list is empty.
TEST(DescriptionParser, RefusalsNameTheItemAndTheField) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;
  };
  // The front of a message names an item by its position from 1. A hierarchy item's WBS code
  // follows when it could be read, so a wbs that is a number leaves it out, and so does a key
  // given twice. A viewable item gets the code of a hierarchy item that shows it: in the label
  // case WBS 4 has viewable_number 1.
  const Case cases[] = {
      {"item_name too long",
       description(R"({"wbs": "1"}, {"wbs": "12", "item_name": ")" + repeat('n', 42) + "\"}"),
       R"(hierarchy item 2 (WBS "12"): item_name: 42 characters, at most 41 fit)"},
      {"icon_file too long",
       description(R"({"wbs": "3", "icon_file": ")" + repeat('i', 62) + "\"}"),
       R"(hierarchy item 1 (WBS "3"): icon_file: 62 characters, at most 61 fit)"},
      {"extra_text_1 too long",
       description(R"({"wbs": "3", "extra_text_1": ")" + repeat('x', 62) + "\"}"),
       R"(hierarchy item 1 (WBS "3"): extra_text_1: 62 characters, at most 61 fit)"},
      {"wbs too long for a second index entry",
       description(R"({"wbs": ")" + repeat('1', 100) + R"(", "viewable_number": 0})"),
       "hierarchy item 1 (WBS \"" + repeat('1', 100) +
           "\"): wbs: 100 characters, at most 99 fit when viewable_number is 0 or more (the "
           "index adds one)"},
      {"wbs too long for the index",
       description(R"({"wbs": ")" + repeat('2', 101) + R"(", "viewable_number": -1})"),
       "hierarchy item 1 (WBS \"" + repeat('2', 101) + "\"): wbs: 101 characters, at most 100 fit"},
      {"pathname too long", description("", R"({}, {"pathname": ")" + repeat('p', 62) + "\"}"),
       "viewable item 2: pathname: 62 characters, at most 61 fit"},
      {"deleted record's wbs past its field",
       description(R"({"wbs": "0)" + repeat('1', 102) + R"(", "viewable_number": 0})"),
       "hierarchy item 1 (WBS \"0" + repeat('1', 102) +
           "\"): wbs: 103 characters, at most 102 fit"},
      {"label too long shown by an item",
       description(R"({"wbs": "4", "viewable_number": 1})",
                   R"({"label": ")" + repeat('l', 42) + "\"}"),
       R"(viewable item 1 (shown by WBS "4"): label: 42 characters, at most 41 fit)"},
      {"character not in the code page", description(R"({"wbs": "1", "item_name": "5 €"})"),
       R"(hierarchy item 1 (WBS "1"): item_name: character U+20AC is not in code page 437)"},
      {"NUL in a text", description(R"({"wbs": "1", "item_name": "a\u0000b"})"),
       R"(hierarchy item 1 (WBS "1"): item_name: holds a NUL character, which would end the text)"},
      {"number for a text", description(R"({"wbs": "1", "item_name": 12})"),
       R"(hierarchy item 1 (WBS "1"): item_name: text expected, got 12)"},
      {"wbs not text", description(R"({"wbs": 1})"), "hierarchy item 1: wbs: text expected, got 1"},
      {"text for a number", description(R"({"wbs": "1", "rect_x1": "10"})"),
       R"(hierarchy item 1 (WBS "1"): rect_x1: an integer from -32768 to 32767 expected, got "10")"},
      {"int16 out of range", description(R"({"wbs": "1", "rect_y2": 32768})"),
       R"(hierarchy item 1 (WBS "1"): rect_y2: an integer from -32768 to 32767 expected, got 32768)"},
      {"fraction", description(R"({"wbs": "1", "rect_x2": 1.5})"),
       R"(hierarchy item 1 (WBS "1"): rect_x2: an integer from -32768 to 32767 expected, got 1.5)"},
      {"int32 out of range", description(R"({"wbs": "1", "viewable_number": 2147483648})"),
       R"(hierarchy item 1 (WBS "1"): viewable_number: an integer from -2147483648 to 2147483647 expected, got 2147483648)"},
      {"boolean", description("", R"({"extra_number_3": true})"),
       "viewable item 1: extra_number_3: an integer from -2147483648 to 2147483647 expected, got "
       "true"},
      {"flags out of range", description("", R"({"flags": 256})"),
       "viewable item 1: flags: an integer from 0 to 255 expected, got 256"},
      {"negative flags", description("", R"({"flags": -1})"),
       "viewable item 1: flags: an integer from 0 to 255 expected, got -1"},
      {"int8 out of range",
       description("", "", R"("screen_width_px": 640, "screen_height_px": 480, "colour_3": 128)"),
       "settings: colour_3: an integer from -128 to 127 expected, got 128"},
      {"hot_key of two characters", description(R"({"wbs": "1", "hot_key": "ab"})"),
       R"(hierarchy item 1 (WBS "1"): hot_key: one character or none expected, got "ab")"},
      {"hot_key a number", description(R"({"wbs": "1", "hot_key": 65})"),
       R"(hierarchy item 1 (WBS "1"): hot_key: text expected, got 65)"},
      {"viewable_number past the end",
       description(R"({"wbs": "1"}, {"wbs": "2", "viewable_number": 3})", R"({}, {})"),
       R"(hierarchy item 2 (WBS "2"): viewable_number: 3 points past the last viewable item (2))"},
      {"viewable_number without viewable items",
       description(R"({"wbs": "7", "viewable_number": 1})"),
       R"(hierarchy item 1 (WBS "7"): viewable_number: 1 points past the last viewable item (there are none))"},
      {"screen too narrow", description("", "", R"("screen_width_px": 7, "screen_height_px": 480)"),
       "settings: screen_width_px: 7 pixels, at least 8 needed"},
      {"screen too low", description("", "", R"("screen_width_px": 640, "screen_height_px": -480)"),
       "settings: screen_height_px: -480 pixels, at least 8 needed"},
      {"unknown field", description(R"({"wbs": "1", "colour": 3})"),
       R"(hierarchy item 1 (WBS "1"): unknown field "colour")"},
      {"unknown top-level field",
       R"({"settings": {"screen_width_px": 640, "screen_height_px": 480}, "hierachy": []})",
       R"(top level: unknown field "hierachy"; did you mean "hierarchy"?)"},
      {"field given twice",
       description(R"({"wbs": "1"}, {"wbs": "2", "hot_key": "a", "hot_key": "b"})"),
       R"(hierarchy item 2: field "hot_key" given twice)"},
      {"item not an object", description(R"({"wbs": "1"}, "2")"),
       "hierarchy item 2: an object expected, got \"2\""},
      {"hierarchy not a list", R"({"settings": {"screen_width_px": 640, "screen_height_px": 480},
                                   "hierarchy": {"wbs": "1"}})",
       "hierarchy: an array expected, got an object"},
      {"top level not an object", "[]", "top level: an object expected, got an array"},
      {"a page option of the wrong kind", R"({"hierarchy": [], "page": {"touch": "yes"}})",
       R"(page: touch: true or false expected, got "yes")"},
      {"a page option given twice", R"({"page": {"lang": "de", "lang": "fr"}})",
       R"(page: field "lang" given twice)"},
      {"page not an object", R"({"page": ["title"]})", "page: an object expected, got an array"},
      {"not JSON", "{\"hierarchy\": [}",
       "not valid JSON: parse error at line 1, column 16: syntax error while parsing value - "
       "unexpected '}'; expected '[', '{', or a literal"},
      {"number beyond every number type", description(R"({"wbs": "1", "rect_x1": 1E400})"),
       "not valid JSON: number overflow parsing '1E400'"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_description(c.json);
    // ASSERT guards the lines below: without an error, errors[0] and errors.back() would read from
    // an empty vector.
    ASSERT_FALSE(parsed.errors.empty()) << c.name;
    EXPECT_EQ(parsed.errors[0], c.message) << c.name;
    // If there is more than one error, back() prints the last of them, which is a surplus one.
    EXPECT_EQ(parsed.errors.size(), 1u) << c.name << ": " << parsed.errors.back();
  }
}

// Each fault is placed at its field's key (an escaped key from its opening quote), a fault of
// a whole item at the item, so that an editor can go to it.
TEST(DescriptionParser, FaultsArePlacedAtTheirField) {
  const std::string text =
      "{\n"
      "  \"$schema\": \"qz-description.schema.json\",\n"
      "  \"settings\": {\"screen_width_px\": 4},\n"
      "  \"hierarchy\": [\n"
      "    {\"wbs\": \"1\", \"item_nam\": \"Ships\"},\n"
      "    {\"wbs\": \"2\",\n"
      "     \"rect_\\u0078\": 1, \"rect_x1\": \"far\"},\n"
      "    7\n"
      "  ],\n"
      "  \"viewable_items\": [{\"label\": 5}]\n"
      "}\n";
  const auto parsed = parse_description(text);
  struct Want {
    std::string message;
    size_t line, column;
  };
  const Want want[] = {
      {"settings: screen_width_px: 4 pixels, at least 8 needed", 3, 16},
      {"hierarchy item 1 (WBS \"1\"): unknown field \"item_nam\"; did you mean \"item_name\"?", 5,
       18},
      {"hierarchy item 2 (WBS \"2\"): unknown field \"rect_x\"; did you mean \"rect_x1\"?", 7, 6},
      {"hierarchy item 2 (WBS \"2\"): rect_x1: an integer from -32768 to 32767 expected, got "
       "\"far\"",
       7, 24},
      {"hierarchy item 3: an object expected, got 7", 8, 5},
      {"viewable item 1: label: text expected, got 5", 10, 23},
  };
  // The loop reads both lists side by side, since error_places[i] belongs to errors[i], so their
  // lengths have to be right before it starts.
  ASSERT_EQ(parsed.errors.size(), std::size(want));
  ASSERT_EQ(parsed.error_places.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(parsed.errors[i], want[i].message);
    EXPECT_EQ(parsed.error_places[i].line, want[i].line) << want[i].message;
    EXPECT_EQ(parsed.error_places[i].column, want[i].column) << want[i].message;
  }
  EXPECT_EQ(located_error("d.json", parsed, 0),
            "d.json:3:16: settings: screen_width_px: 4 pixels, at least 8 needed");

  const auto twice = parse_description("{\"hierarchy\": [{\"wbs\": \"1\",\n \"wbs\": \"2\"}]}");
  ASSERT_EQ(twice.errors.size(), 1u);
  EXPECT_EQ(located_error("d.json", twice, 0),
            "d.json:2:2: hierarchy item 1: field \"wbs\" given twice");
  // Text that is not JSON has a place as well, here the brace that stands where a value is due.
  // Two spaces, a brace, the key with its quotes, a colon and a space make 10 bytes, hence column
  // 11.
  const auto cut = parse_description("{\"hierarchy\": [\n  {\"wbs\": }]}");
  ASSERT_EQ(cut.errors.size(), 1u);
  EXPECT_EQ(cut.error_places[0].line, 2u);
  EXPECT_EQ(cut.error_places[0].column, 11u);
}

// The page options stand beside the project: what the project files hold is the same with
// them or without.
TEST(DescriptionParser, ReadsThePageObject) {
  // Options are given values other than their defaults, such as 300 for an idle_seconds of 0 and
  // false for an icon_labels of true, so that an option that was skipped would show.
  const auto with = parse_description(R"({"hierarchy": [{"wbs": "1"}],
    "page": {"title": "Harbour", "lang": "nl", "idle_seconds": 300, "touch": true,
             "icon_labels": false, "comment": "the kiosk in the hall"}})");
  ASSERT_TRUE(with.errors.empty()) << with.errors[0];
  EXPECT_EQ(with.page.title, "Harbour");
  EXPECT_EQ(with.page.lang, "nl");
  EXPECT_EQ(with.page.idle_seconds, 300);
  EXPECT_TRUE(with.page.touch);
  EXPECT_FALSE(with.page.icon_labels);
  const auto without = parse_description(R"({"hierarchy": [{"wbs": "1"}]})");
  ASSERT_TRUE(without.errors.empty());
  // A title left out has no value at all, which keeps it apart from a title given as empty text.
  EXPECT_FALSE(without.page.title.has_value());
  EXPECT_EQ(without.page.idle_seconds, 0);
  EXPECT_EQ(with.description.hierarchy.size(), without.description.hierarchy.size());
  EXPECT_EQ(with.description.hierarchy[0].wbs, without.description.hierarchy[0].wbs);
}

TEST(DescriptionParser, EveryFaultIsReportedInOrder) {
  // A fault does not end the check: the first item has two, and the second item is still read.
  // There are no viewable items, so viewable_number 5 has nothing to point to.
  const auto parsed = parse_description(description(
      R"({"wbs": "1", "hot_key": "xy", "rect_x1": 99999}, {"wbs": "2", "viewable_number": 5})"));
  ASSERT_EQ(parsed.errors.size(), 3u);
  EXPECT_EQ(parsed.errors[0],
            R"(hierarchy item 1 (WBS "1"): hot_key: one character or none expected, got "xy")");
  EXPECT_EQ(
      parsed.errors[1],
      R"(hierarchy item 1 (WBS "1"): rect_x1: an integer from -32768 to 32767 expected, got 99999)");
  EXPECT_EQ(
      parsed.errors[2],
      R"(hierarchy item 2 (WBS "2"): viewable_number: 5 points past the last viewable item (there are none))");
}

// Item 2 gives 7 as its item_number and item 3 gives flags 64, which is 0x40. Item 1 is empty,
// takes its position as its number and draws no warning.
TEST(DescriptionParser, RecordsTheGeneratorTakesForDamagedAreWarnedOf) {
  const auto parsed = parse_description(description(R"({"wbs": "5", "viewable_number": 2})",
                                                    R"({}, {"item_number": 7}, {"flags": 64})"));
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  // Item 2 is named with WBS 5 because that item's viewable_number is 2. No hierarchy item shows
  // item 3, so its message carries no code.
  ASSERT_EQ(parsed.warnings.size(), 2u);
  EXPECT_EQ(parsed.warnings[0],
            R"(viewable item 2 (shown by WBS "5"): item_number 7 is not its position; the )"
            "generator takes the record for damaged");
  EXPECT_EQ(parsed.warnings[1],
            "viewable item 3: flags has bit 0x40 set, which marks the record as damaged");
  EXPECT_EQ(parsed.description.viewable_items[1].item_number, 7) << "written as given";
}

TEST(DescriptionParser, DescriptionCutAtEveryLength) {
  const std::string full = description(
      R"({"wbs": "1", "item_name": "Caf\u00e9 ░", "hot_key": "é", "rect_x1": -5},
         {"wbs": "11", "viewable_number": 1})",
      R"({"pathname": "A.PCX", "flags": 3})");
  // The whole text has to pass first, or the loop below could succeed because of some other fault.
  ASSERT_TRUE(parse_description(full).errors.empty());
  for (size_t n = 0; n < full.size(); ++n) {
    const auto parsed = parse_description(full.substr(0, n));
    EXPECT_FALSE(parsed.errors.empty()) << "length " << n;
  }
}

}  // namespace
}  // namespace qz::projectfile
