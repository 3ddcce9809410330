/*
 * Checks how page options are read from JSON text, along with the language tag check and the
 * default title that go with them. The option tests go through one helper, which parses into fresh
 * options and hands back the values and the error messages together, so a test can look at both.
 * Messages are compared word for word, so a change to their wording has to be made here too. The
 * tag and title tests call their functions directly, with tables of inputs.
 */
#include "tools/projectfile/page_options.h"

#include <gtest/gtest.h>

namespace qz::projectfile {
namespace {

struct Parsed {
  PageOptions options;
  std::vector<std::string> errors;
};

// Each call starts from a new PageOptions, so a key that is missing or faulty shows its default
// and nothing carries over between cases.
Parsed parse(const std::string& json) {
  Parsed p;
  parse_page_options(json, p.options, p.errors);
  return p;
}

TEST(PageOptions, ReadsEveryKey) {
  // The "comment" key sets no option, yet it must not be reported as an unknown field.
  const Parsed p = parse(R"({"title": "Hafen & Museum <1>", "lang": "de-CH", "idle_seconds": 120,
    "touch": true, "icon_labels": false, "comment": "a kiosk in the hall"})");
  ASSERT_EQ(p.errors, std::vector<std::string>{});
  EXPECT_EQ(p.options.title, "Hafen & Museum <1>");
  EXPECT_EQ(p.options.lang, "de-CH");
  EXPECT_EQ(p.options.idle_seconds, 120);
  EXPECT_TRUE(p.options.touch);
  EXPECT_FALSE(p.options.icon_labels);
}

TEST(PageOptions, KeysLeftOutTakeTheirDefaults) {
  const Parsed p = parse("{}");
  ASSERT_EQ(p.errors, std::vector<std::string>{});
  EXPECT_FALSE(p.options.title.has_value());
  EXPECT_EQ(p.options.lang, "en");
  EXPECT_EQ(p.options.idle_seconds, 0);
  EXPECT_FALSE(p.options.touch);
  EXPECT_TRUE(p.options.icon_labels);
}

TEST(PageOptions, EachFaultNamesItsKey) {
  struct Case {
    const char* json;
    std::string error;
  };
  const std::string idle = "page: idle_seconds: 0 (off) or from 30 to 86400 expected, got ";
  const std::string lang =
      "page: lang: a BCP 47 language tag such as \"en\", \"de\" or \"pt-BR\" expected, got ";
  // Each text holds exactly one fault, as the loop expects one message. U+0085 is a control
  // character above the ASCII range, two bytes in UTF-8, so a test for bytes below 0x20 would miss
  // it. 60.0 is refused although its value is whole, and 18446744073709551615 (2^64 - 1) must be
  // reported as written, not wrapped to -1.
  const Case cases[] = {
      {R"({"colour": 1})", R"(page: unknown field "colour")"},
      {R"({"title": 3})", "page: title: text expected, got 3"},
      {R"({"title": ""})", "page: title: empty; leave it out to take the file name"},
      {R"({"title": "  "})", "page: title: empty; leave it out to take the file name"},
      {R"({"title": "two\nlines"})", "page: title: holds a control character"},
      {R"({"title": "a\u0085b"})", "page: title: holds a control character"},
      {R"({"lang": "english language"})", lang + R"("english language")"},
      {R"({"lang": "en_US"})", lang + R"("en_US")"},
      {R"({"lang": 7})", lang + "7"},
      {R"({"idle_seconds": 29})", idle + "29"},
      {R"({"idle_seconds": 86401})", idle + "86401"},
      {R"({"idle_seconds": -30})", idle + "-30"},
      {R"({"idle_seconds": 60.0})", idle + "60.0"},
      {R"({"idle_seconds": "60"})", idle + R"("60")"},
      {R"({"idle_seconds": 18446744073709551615})", idle + "18446744073709551615"},
      {R"({"touch": 1})", "page: touch: true or false expected, got 1"},
      {R"({"icon_labels": "no"})", R"(page: icon_labels: true or false expected, got "no")"},
      {R"({"touch": true, "touch": false})", R"(page: field "touch" given twice)"},
      {R"([1])", "page: an object expected, got an array"},
      {R"({"touch": )", "not valid JSON: "},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.json);
    // Stops the test on a wrong count, since errors[0] is read next.
    ASSERT_EQ(p.errors.size(), 1u) << c.json;
    EXPECT_EQ(p.errors[0].substr(0, c.error.size()), c.error) << c.json;
    // What follows this prefix is left unchecked; every other message must match to its end.
    if (c.error != "not valid JSON: ") {
      EXPECT_EQ(p.errors[0], c.error) << c.json;
    }
  }
}

TEST(PageOptions, TheBoundsOfIdleSecondsAreKept) {
  // Both bounds are themselves allowed; 29 and 86401, one step outside, are refused in the cases
  // above.
  for (const int seconds : {0, kMinIdleSeconds, kMaxIdleSeconds}) {
    const Parsed p = parse(R"({"idle_seconds": )" + std::to_string(seconds) + "}");
    EXPECT_EQ(p.errors, std::vector<std::string>{}) << seconds;
    EXPECT_EQ(p.options.idle_seconds, seconds);
  }
}

// A fault of one key leaves the others read: every fault is told at once.
TEST(PageOptions, AllFaultsAreTold) {
  // The faults are lang, idle_seconds and mode; touch stands between them and must still be read.
  const Parsed p = parse(R"({"lang": "?", "touch": true, "idle_seconds": 5, "mode": 1})");
  EXPECT_EQ(p.errors.size(), 3u);
  EXPECT_TRUE(p.options.touch);
}

TEST(PageOptions, LanguageTags) {
  for (const char* tag : {"en", "de", "pt-BR", "zh-Hant-TW", "sr-Latn-RS", "es-419", "gsw",
                          "de-CH-1901", "sl-rozaj-biske", "en-US-x-twain", "x-kiosk", "zh-yue-HK",
                          "en-a-bbb-x-a-ccc", "tlh", "EN-gb", "haw"}) {
    EXPECT_TRUE(is_language_tag(tag)) << tag;
  }
  // Near misses of the syntax: "en-a-b" fails because an extension's subtag needs two characters,
  // "en-a-x-b" because x starts the private use part and leaves a empty, and "en-abcdefghi"
  // because nine letters exceed the limit of eight.
  for (const char* tag : {"", "e", "en_US", "en-", "-en", "en--US", "123", "x", "en-x",
                          "toolonglang", "en-US-", "en-a", "en-a-x-b", "en-US-u", "e n",
                          "en-\xc3\xbc", "en-abcdefghi", "de-1901-", "en-a-b"}) {
    EXPECT_FALSE(is_language_tag(tag)) << tag;
  }
}

TEST(PageOptions, TheDefaultTitleIsTheFileName) {
  struct Case {
    const char* source;
    const char* title;
  };
  // Only a final ".json" is dropped, so "my.project.json" keeps its first dot and "museum.v2"
  // stays whole. ".json" alone is kept, as dropping it would leave an empty title.
  const Case cases[] = {
      {"sample.json", "sample"},
      {"examples/sample.json", "sample"},
      {"/srv/kiosk/harbour museum.json", "harbour museum"},
      {"../proj/museum", "museum"},
      {"museum.v2", "museum.v2"},
      {"my.project.json", "my.project"},
      {".json", ".json"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_page_title(c.source), c.title) << c.source;
}

}  // namespace
}  // namespace qz::projectfile
