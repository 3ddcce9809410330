/*
 * Reads the page options from JSON, checks them, and derives a default title from a source name.
 * parse_page_options parses text, refuses a key given twice and hands the object to
 * read_page_options, which can also be called with an object already parsed. Reader then takes the
 * fields one by one, storing the good values and adding a message for each bad one. Options may
 * thus be partly filled when there are errors, so a caller has to look at the error list before
 * using them.
 */
#include "tools/projectfile/page_options.h"

#include <filesystem>
#include <set>

namespace qz::projectfile {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kWhere = "page";
constexpr std::string_view kCommentKey = "comment";

// Plain ASCII ranges, so the answer does not depend on the locale and a char with a negative value
// is simply no letter.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }

// True for an empty text; alpha and alnum exclude that through their lower bound on the length.
bool all_of(std::string_view s, bool (*test)(char)) {
  for (const char c : s) {
    if (!test(c)) return false;
  }
  return true;
}

bool alpha(std::string_view s, size_t low, size_t high) {
  return s.size() >= low && s.size() <= high && all_of(s, is_alpha);
}

bool alnum(std::string_view s, size_t low, size_t high) {
  return s.size() >= low && s.size() <= high && all_of(s, is_alnum);
}

// The title as the page shows it: any text but control characters, not empty or all blanks.
std::string title_fault(const std::string& text) {
  if (text.find_first_not_of(" \t") == std::string::npos) {
    return "empty; leave it out to take the file name";
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so C2 85 is refused while C2 A0, a no-break
    // space, passes.
    const bool c1 = b == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // A tab within the title is refused here, though the test above counts it as a blank.
    if (b < 0x20 || b == 0x7F || c1) return "holds a control character";
  }
  return "";
}

// Checks one options object field by field. It goes on after a fault, so one run reports all the
// bad fields, and a field that fails keeps the value it had. It holds references to the caller's
// options and errors, which must outlive it.
class Reader {
 public:
  Reader(PageOptions& options, std::vector<std::string>& errors)
      : options_(options), errors_(errors) {}

  void read(const Json& object) {
    if (!object.is_object()) {
      errors_.push_back(std::string(kWhere) + ": an object expected, got " +
                        described_value(object));
      return;
    }
    for (const auto& [key, value] : object.items()) {
      if (key == "title") {
        title(value);
      } else if (key == "lang") {
        lang(value);
      } else if (key == "idle_seconds") {
        idle_seconds(value);
      } else if (key == "touch") {
        flag(key, value, options_.touch);
      } else if (key == "icon_labels") {
        flag(key, value, options_.icon_labels);
      } else if (key != kCommentKey) {
        // Dumping the key as JSON puts it in quotes and escapes control characters in it.
        errors_.push_back(std::string(kWhere) + ": unknown field " + Json(key).dump());
      }
    }
  }

 private:
  void fault(std::string_view key, const std::string& message) {
    errors_.push_back(std::string(kWhere) + ": " + std::string(key) + ": " + message);
  }

  void title(const Json& v) {
    if (!v.is_string()) return fault("title", "text expected, got " + described_value(v));
    const auto& text = v.get_ref<const std::string&>();
    const std::string why = title_fault(text);
    if (!why.empty()) return fault("title", why);
    options_.title = text;
  }

  void lang(const Json& v) {
    if (!v.is_string() || !is_language_tag(v.get_ref<const std::string&>())) {
      return fault("lang",
                   "a BCP 47 language tag such as \"en\", \"de\" or \"pt-BR\" expected, got " +
                       described_value(v));
    }
    options_.lang = v.get<std::string>();
  }

  void idle_seconds(const Json& v) {
    bool ok = false;
    int64_t n = 0;
    // A number written with a fraction or exponent, such as 30.0, is not an integer here and is
    // refused.
    if (v.is_number_integer()) {
      // An unsigned value above the maximum is replaced by one just past it, so a number too large
      // for int64_t is not converted; the range check then refuses it.
      n = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(kMaxIdleSeconds)
              ? kMaxIdleSeconds + 1
              : v.get<int64_t>();
      ok = n == 0 || (n >= kMinIdleSeconds && n <= kMaxIdleSeconds);
    }
    if (!ok) {
      return fault("idle_seconds", "0 (off) or from " + std::to_string(kMinIdleSeconds) + " to " +
                                       std::to_string(kMaxIdleSeconds) + " expected, got " +
                                       described_value(v));
    }
    options_.idle_seconds = static_cast<int>(n);
  }

  void flag(const std::string& key, const Json& v, bool& out) {
    if (!v.is_boolean()) return fault(key, "true or false expected, got " + described_value(v));
    out = v.get<bool>();
  }

  PageOptions& options_;
  std::vector<std::string>& errors_;
};

}  // namespace

std::string described_value(const Json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  std::string text = v.dump();
  // A value of 41 bytes or more is cut to 37 and three dots, 40 in all.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// Checks the form of a tag, not whether its subtags are registered. The tag is split at its
// dashes, and i walks over the parts in their fixed order, each optional kind taking what fits;
// the tag is good when no part is left over. For pt-BR, pt is the language, BR passes over the
// extended language and script steps and is taken as the region, and i ends at 2 of 2.
bool is_language_tag(std::string_view tag) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t dash = tag.find('-', from);
    parts.push_back(tag.substr(from, dash == std::string_view::npos ? dash : dash - from));
    if (dash == std::string_view::npos) break;
    from = dash + 1;
  }
  // Refuses a leading, trailing or doubled dash. An empty tag splits into one empty part and ends
  // here too.
  for (const auto part : parts) {
    if (part.empty()) return false;
  }
  const auto is_x = [](std::string_view s) { return s == "x" || s == "X"; };
  size_t i = 0;
  // A private use part: "x" and one or more subtags of one to eight letters or digits, to the
  // end of the tag.
  const auto private_use = [&]() {
    // Expects i to stand on the x; a tag that ends with it is refused.
    if (i + 1 >= parts.size()) return false;
    for (++i; i < parts.size(); ++i) {
      if (!alnum(parts[i], 1, 8)) return false;
    }
    return true;
  };
  if (is_x(parts[0])) return private_use();
  // A single letter other than x cannot begin a tag.
  if (!alpha(parts[0], 2, 8)) return false;
  const bool short_language = parts[0].size() <= 3;
  ++i;
  // Extended language subtags (three letters each, at most three) follow a short language.
  for (int extlangs = 0;
       short_language && extlangs < 3 && i < parts.size() && alpha(parts[i], 3, 3); ++extlangs) {
    ++i;
  }
  if (i < parts.size() && alpha(parts[i], 4, 4)) ++i;  // script
  // Two letters or three digits, as in es-419.
  if (i < parts.size() &&
      (alpha(parts[i], 2, 2) || (parts[i].size() == 3 && all_of(parts[i], is_digit)))) {
    ++i;  // region
  }
  // Variants: five to eight letters or digits, or a digit and three more.
  while (i < parts.size() &&
         (alnum(parts[i], 5, 8) ||
          (parts[i].size() == 4 && is_digit(parts[i][0]) && all_of(parts[i], is_alnum)))) {
    // In de-1996 the last part gets here: four digits are neither a script, which needs letters,
    // nor a region.
    ++i;
  }
  // Extensions: a single letter or digit other than "x", then subtags of two to eight.
  while (i < parts.size() && parts[i].size() == 1 && is_alnum(parts[i][0]) && !is_x(parts[i])) {
    ++i;
    const size_t first = i;
    while (i < parts.size() && alnum(parts[i], 2, 8)) ++i;
    // A bare singleton is refused: en-u fails, while en-u-ca-gregory passes.
    if (i == first) return false;
  }
  if (i < parts.size() && is_x(parts[i])) return private_use();
  // Parts that fitted no step, or came out of order, are left over: en-US-DE stops at DE with i at
  // 2 of 3.
  return i == parts.size();
}

void read_page_options(const Json& object, PageOptions& options, std::vector<std::string>& errors) {
  Reader(options, errors).read(object);
}

void parse_page_options(std::string_view json_text, PageOptions& options,
                        std::vector<std::string>& errors) {
  // A key given twice in the page object is named; deeper objects are faults of their own.
  int depth = 0;
  // Keys of the outermost object seen so far, the comment key and unknown ones included.
  std::set<std::string> keys;
  std::string twice;
  Json root;
  try {
    // The callback watches the parse because the finished object holds a key once, and a repeat
    // could no longer be seen in it. Depth is 1 while the keys of the outermost object are read,
    // since its start has been counted.
    root = Json::parse(json_text, [&](int, nlohmann::json::parse_event_t event, Json& parsed) {
      using Event = nlohmann::json::parse_event_t;
      if (event == Event::object_start || event == Event::array_start) ++depth;
      if (event == Event::object_end || event == Event::array_end) --depth;
      if (event == Event::key && depth == 1 && twice.empty() &&
          !keys.insert(parsed.get<std::string>()).second) {
        twice = parsed.get<std::string>();
      }
      // Keeps the value; false would drop it from the result.
      return true;
    });
  } catch (const nlohmann::json::exception& e) {
    // The library's messages begin with an identifier in square brackets, which is cut off up to
    // and including the first bracket and blank.
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    errors.push_back("not valid JSON: " + what);
    return;
  }
  // Checked before reading, so a repeated key leaves the options untouched.
  if (!twice.empty()) {
    errors.push_back(std::string(kWhere) + ": field " + Json(twice).dump() + " given twice");
    return;
  }
  read_page_options(root, options, errors);
}

// Takes the last part of the path without its ending: shows/harbour.json gives harbour.
std::string default_page_title(const std::string& source) {
  std::string name = std::filesystem::path(source).filename().string();
  // "out/" names the folder "out"; a name of nothing but separators keeps what it is.
  if (name.empty()) name = std::filesystem::path(source).parent_path().filename().string();
  constexpr std::string_view kJson = ".json";
  // The name must be longer than the ending, so a file named just .json keeps its name. The
  // comparison minds case, and A.JSON stays whole.
  if (name.size() > kJson.size() &&
      name.compare(name.size() - kJson.size(), kJson.size(), kJson) == 0) {
    name.resize(name.size() - kJson.size());
  }
  // For a source such as "/", both attempts give an empty name and the source itself is returned.
  return name.empty() ? source : name;
}

}  // namespace qz::projectfile
