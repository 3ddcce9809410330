#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the HTML page presents the application. The project files do not hold these: they come
// from the description's top-level "page" object, or, for `build BASE`, from the file named by
// --page, which holds the same object:
//   {"title": "Harbour museum", "lang": "de", "idle_seconds": 120, "touch": true,
//    "icon_labels": false}
namespace qz::projectfile {

inline constexpr int kMinIdleSeconds = 30;
inline constexpr int kMaxIdleSeconds = 86400;

struct PageOptions {
  // The page's title, UTF-8 text; none: the source's file name (default_page_title).
  std::optional<std::string> title;
  // The language of the records' texts, a BCP 47 tag. The page's own words stay English.
  std::string lang = "en";
  // Seconds without a key, click or touch after which the page offers to go back to its start
  // screen; 0 is off.
  int idle_seconds = 0;
  // Every button at least 44 x 44 CSS pixels, for fingers (otherwise 24 x 24).
  bool touch = false;
  // Picture buttons show their item's name in a caption with the picture.
  bool icon_labels = true;
};

// Reads the keys of a page object into `options`. Each fault adds one message to `errors`
// that names the key, e.g. `page: idle_seconds: 0 (off) or from 30 to 86400 expected, got 10`
// or `page: unknown field "colour"`; keys without fault are still read.
void read_page_options(const nlohmann::ordered_json& object, PageOptions& options,
                       std::vector<std::string>& errors);

// Reads the file of --page: JSON text that holds one page object, with the messages of
// read_page_options (and `not valid JSON: ...`, `page: field "touch" given twice`).
void parse_page_options(std::string_view json_text, PageOptions& options,
                        std::vector<std::string>& errors);

// The title of a page built from `source` when none is given: its file name, without the
// ".json" of a description (a base name has no extension of its own).
std::string default_page_title(const std::string& source);

// Whether `tag` is a well-formed BCP 47 language tag (RFC 5646 syntax: a language of two to
// eight letters with its script, region, variants, extensions and private use subtags, or a
// private use tag "x-..."). Case is not checked.
bool is_language_tag(std::string_view tag);

// A JSON value as a fault of a description or of page options names it: "an object", "an
// array", or its text, cut to 40 characters.
std::string described_value(const nlohmann::ordered_json& v);

}  // namespace qz::projectfile
