#include "tools/projectfile/description_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

using Json = nlohmann::ordered_json;

// A key that every object may carry for the reader's benefit; pack ignores it.
constexpr std::string_view kCommentKey = "comment";
// The key with which a description names its JSON Schema, for editors; pack ignores it.
constexpr std::string_view kSchemaKey = "$schema";
// The longest WBS code an index key can carry, and one less when the record gets a second
// index entry (viewable_number 0 or more), whose key adds one character.
constexpr size_t kMaxWbs = 100;

std::string hex_char(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// Where the keys and items of the description stand in its text, by path: "settings",
// "settings/colour_1", "hierarchy/3" (the third item, from its "{"), "hierarchy/3/item_name"
// (from the key's opening quote).
class Places {
 public:
  explicit Places(std::string_view text) : text_(text) {
    line_starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  void add(const std::string& path, size_t offset) { offsets_.emplace(path, offset); }

  TextPlace at(const std::string& path) const {
    const auto it = offsets_.find(path);
    return it == offsets_.end() ? TextPlace{} : at_offset(it->second);
  }

  TextPlace at_offset(size_t offset) const {
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto line = static_cast<size_t>(after - line_starts_.begin());
    return {line, offset - line_starts_[line - 1] + 1};
  }

  // The offset where the value that the reader has just read ends before `consumed` starts: the
  // reader may have read one character past a number or a literal.
  size_t value_start(size_t consumed) const {
    size_t end = std::min(consumed, text_.size());
    while (end > 0 &&
           std::string_view(" \t\r\n,]}").find(text_[end - 1]) != std::string_view::npos) {
      --end;
    }
    if (end == 0) return 0;
    if (text_[end - 1] == '"') return string_start(end - 1);
    size_t start = end - 1;
    while (start > 0 &&
           std::string_view(" \t\r\n,[:").find(text_[start - 1]) == std::string_view::npos) {
      --start;
    }
    return start;
  }

  // The offset of the opening quote of the string whose closing quote is at `close`.
  size_t string_start(size_t close) const {
    for (size_t i = close; i-- > 0;) {
      if (text_[i] != '"') continue;
      size_t backslashes = 0;
      while (backslashes < i && text_[i - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
    return 0;
  }

 private:
  std::string_view text_;
  std::vector<size_t> line_starts_;
  std::map<std::string, size_t> offsets_;
};

// The known name nearest to a name that is not known, when one is near enough to be a typing
// slip (at most two edits, or a third of the name); "" when none is.
std::string nearest_name(std::string_view name, const std::vector<std::string_view>& known) {
  std::string best;
  size_t best_distance = SIZE_MAX;
  for (const std::string_view k : known) {
    std::vector<size_t> row(k.size() + 1);
    for (size_t j = 0; j <= k.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= name.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= k.size(); ++j) {
        const size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (name[i - 1] != k[j - 1])});
        diagonal = above;
      }
    }
    if (row[k.size()] < best_distance) {
      best_distance = row[k.size()];
      best = std::string(k);
    }
  }
  const bool near = best_distance <= 2 || best_distance * 3 <= name.size();
  return near && best_distance > 0 ? best : "";
}

std::string unknown_field(const std::string& key, const std::vector<std::string_view>& known) {
  std::string message = "unknown field " + Json(key).dump();
  const std::string nearest = nearest_name(key, known);
  if (!nearest.empty()) message += "; did you mean " + Json(nearest).dump() + "?";
  return message;
}

// Collects the faults of one item; every message starts with the item's name, and is placed at
// the field's key (or at the item, for a fault of the whole item).
class FieldChecker {
 public:
  FieldChecker(std::string where, std::string path, const Places& places, ParsedDescription& out)
      : where_(std::move(where)), path_(std::move(path)), places_(places), out_(out) {}

  void fault(std::string_view field, const std::string& message) {
    add(where_ + ": " + std::string(field) + ": " + message, path_ + "/" + std::string(field));
    faulted_.insert(std::string(field));
  }
  bool faulted(std::string_view field) const { return faulted_.count(std::string(field)) != 0; }
  void fault(const std::string& message) { add(where_ + ": " + message, path_); }
  // A fault of the item placed at one of its keys.
  void fault_at(std::string_view key, const std::string& message) {
    add(where_ + ": " + message, path_ + "/" + std::string(key));
  }

  // Text mapped to code page 437; max_chars = npos leaves the length to the caller.
  bool text(const Json& v, std::string_view field, size_t max_chars, std::string& out) {
    if (!v.is_string()) {
      fault(field, "text expected, got " + described_value(v));
      return false;
    }
    char32_t unmapped = 0;
    std::string bytes;
    if (!utf8_to_cp437(v.get_ref<const std::string&>(), bytes, unmapped)) {
      fault(field, "character " + hex_char(unmapped) + " is not in code page 437");
      return false;
    }
    if (bytes.find('\0') != std::string::npos) {
      fault(field, "holds a NUL character, which would end the text");
      return false;
    }
    if (max_chars != std::string::npos && bytes.size() > max_chars) {
      fault(field, std::to_string(bytes.size()) + " characters, at most " +
                       std::to_string(max_chars) + " fit");
      return false;
    }
    out = std::move(bytes);
    return true;
  }

  template <typename T>
  bool integer(const Json& v, std::string_view field, T& out) {
    const auto lo = static_cast<int64_t>(std::numeric_limits<T>::min());
    const auto hi = static_cast<int64_t>(std::numeric_limits<T>::max());
    bool ok = false;
    if (v.is_number_unsigned()) {
      ok = v.get<uint64_t>() <= static_cast<uint64_t>(hi);
    } else if (v.is_number_integer()) {
      const auto n = v.get<int64_t>();
      ok = n >= lo && n <= hi;
    }
    if (!ok) {
      fault(field, "an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                       " expected, got " + described_value(v));
      return false;
    }
    out = static_cast<T>(v.get<int64_t>());
    return true;
  }

  bool hot_key(const Json& v, std::string_view field, char& out) {
    std::string bytes;
    if (!text(v, field, std::string::npos, bytes)) return false;
    if (bytes.size() > 1) {
      fault(field, "one character or none expected, got " + described_value(v));
      return false;
    }
    out = bytes.empty() ? '\0' : bytes[0];
    return true;
  }

 private:
  void add(std::string message, const std::string& path) {
    out_.errors.push_back(std::move(message));
    TextPlace place = places_.at(path);
    // A field of an item that is not there (a limit of the whole item): at the item.
    if (place.line == 0) place = places_.at(path_);
    out_.error_places.push_back(place);
  }

  std::string where_;
  std::string path_;
  const Places& places_;
  ParsedDescription& out_;
  std::set<std::string> faulted_;
};

// One field of an item: its name and how its value is stored into the record.
template <typename Record>
struct Field {
  std::string_view name;
  std::function<void(FieldChecker&, const Json&, Record&)> read;
};

template <typename Record>
void read_fields(const Json& item, const std::vector<Field<Record>>& fields, FieldChecker& check,
                 Record& record) {
  for (const auto& [key, value] : item.items()) {
    if (key == kCommentKey) continue;
    bool known = false;
    for (const auto& field : fields) {
      if (field.name != key) continue;
      field.read(check, value, record);
      known = true;
      break;
    }
    if (!known) {
      std::vector<std::string_view> names = {kCommentKey};
      for (const auto& field : fields) names.push_back(field.name);
      check.fault_at(key, unknown_field(key, names));
    }
  }
}

template <typename Record>
Field<Record> text_field(std::string_view name, size_t width, std::string Record::*member) {
  return {name, [name, width, member](FieldChecker& c, const Json& v, Record& r) {
            // A field may fill its whole width: a text without a NUL ends at the width.
            c.text(v, name, width == 0 ? std::string::npos : width, r.*member);
          }};
}

template <typename Record, typename T>
Field<Record> integer_field(std::string_view name, T Record::*member) {
  return {name, [name, member](FieldChecker& c, const Json& v, Record& r) {
            c.integer(v, name, r.*member);
          }};
}

template <typename Record>
Field<Record> hot_key_field(char Record::*member) {
  return {"hot_key", [member](FieldChecker& c, const Json& v, Record& r) {
            c.hot_key(v, "hot_key", r.*member);
          }};
}

const std::vector<Field<HierarchyRecord>>& hierarchy_fields() {
  using R = HierarchyRecord;
  using namespace hierarchy_layout;
  static const std::vector<Field<R>> fields = {
      text_field<R>("wbs", 0, &R::wbs),  // its limit depends on viewable_number, checked after
      integer_field("viewable_number", &R::viewable_number),
      text_field<R>("item_name", kItemNameWidth, &R::item_name),
      text_field<R>("icon_file", kIconFileWidth, &R::icon_file),
      hot_key_field(&R::hot_key),
      integer_field("rect_x1", &R::rect_x1),
      integer_field("rect_y1", &R::rect_y1),
      integer_field("rect_x2", &R::rect_x2),
      integer_field("rect_y2", &R::rect_y2),
      text_field<R>("extra_text_1", kExtraTextWidth, &R::extra_text_1),
      text_field<R>("extra_text_2", kExtraTextWidth, &R::extra_text_2),
  };
  return fields;
}

const std::vector<Field<ViewableRecord>>& viewable_fields() {
  using R = ViewableRecord;
  using namespace viewable_layout;
  static const std::vector<Field<R>> fields = {
      integer_field("item_number", &R::item_number),
      text_field<R>("pathname", kPathnameWidth, &R::pathname),
      text_field<R>("label", kLabelWidth, &R::label),
      text_field<R>("icon_file", kIconFileWidth, &R::icon_file),
      text_field<R>("item_name", kItemNameWidth, &R::item_name),
      hot_key_field(&R::hot_key),
      integer_field("extra_number_1", &R::extra_number_1),
      integer_field("extra_number_2", &R::extra_number_2),
      integer_field("extra_number_3", &R::extra_number_3),
      integer_field("flags", &R::flags),
  };
  return fields;
}

const std::vector<Field<Settings>>& settings_fields() {
  using R = Settings;
  static const std::vector<Field<R>> fields = [] {
    std::vector<Field<R>> f = {integer_field("column_gap_tenths", &R::column_gap_tenths)};
    static const char* const kColourNames[] = {"colour_1", "colour_2", "colour_3",
                                               "colour_4", "colour_5", "colour_6"};
    for (size_t i = 0; i < settings_layout::kColourCount; ++i) {
      const std::string_view name = kColourNames[i];
      f.push_back({name, [name, i](FieldChecker& c, const Json& v, R& r) {
                     c.integer(v, name, r.colour[i]);
                   }});
    }
    f.push_back(integer_field("viewable_picture_pages", &R::viewable_picture_pages));
    f.push_back(integer_field("screen_width_px", &R::screen_width_px));
    f.push_back(integer_field("screen_height_px", &R::screen_height_px));
    f.push_back(integer_field("row_gap_tenths", &R::row_gap_tenths));
    return f;
  }();
  return fields;
}

std::string hierarchy_where(size_t position, const Json& item) {
  std::string where = "hierarchy item " + std::to_string(position);
  if (!item.is_object()) return where;
  const auto wbs = item.find("wbs");
  if (wbs == item.end()) return where + " (WBS \"\")";
  if (wbs->is_string()) return where + " (WBS " + wbs->dump() + ")";
  return where;
}

// For each viewable item number, the WBS code (as JSON text) of the first hierarchy item that
// shows it, so that a message about a viewable item can say where it is used.
std::map<int64_t, std::string> viewable_users(const Json& hierarchy) {
  std::map<int64_t, std::string> users;
  if (!hierarchy.is_array()) return users;
  for (const auto& item : hierarchy) {
    if (!item.is_object()) continue;
    const auto number = item.find("viewable_number");
    if (number == item.end() || !number->is_number_integer()) continue;
    const auto wbs = item.find("wbs");
    if (wbs == item.end()) {
      users.emplace(number->get<int64_t>(), "\"\"");
    } else if (wbs->is_string()) {
      users.emplace(number->get<int64_t>(), wbs->dump());
    }
  }
  return users;
}

std::string viewable_where(size_t position, const std::map<int64_t, std::string>& users) {
  std::string where = "viewable item " + std::to_string(position);
  const auto user = users.find(static_cast<int64_t>(position));
  if (user != users.end()) where += " (shown by WBS " + user->second + ")";
  return where;
}

void check_screen_size(int16_t pixels, std::string_view field, FieldChecker& check) {
  if (pixels >= 8 || check.faulted(field)) return;
  check.fault(field, std::to_string(pixels) + " pixels, at least 8 needed");
}

// What a settings field left out takes: a 640 x 480 screen, gaps of one character and one
// text line, and the sample's colours (a blue screen, bright white text and frames, light
// yellow hot keys, black button faces, light cyan picture and document areas, a red next-page
// control), so that a description without settings still gives a readable application.
Settings default_settings() {
  Settings s;
  s.column_gap_tenths = 10;
  const int8_t colours[settings_layout::kColourCount] = {1, 15, 14, 0, 11, 4};
  for (size_t i = 0; i < settings_layout::kColourCount; ++i) s.colour[i] = colours[i];
  s.viewable_picture_pages = 0;
  s.screen_width_px = 640;
  s.screen_height_px = 480;
  s.row_gap_tenths = 10;
  return s;
}

void read_settings(const Json* settings, const Places& places, ParsedDescription& out) {
  FieldChecker check("settings", "settings", places, out);
  out.description.settings = default_settings();
  if (settings) {
    if (!settings->is_object()) {
      check.fault("an object expected, got " + described_value(*settings));
      return;
    }
    read_fields(*settings, settings_fields(), check, out.description.settings);
  }
  check_screen_size(out.description.settings.screen_width_px, "screen_width_px", check);
  check_screen_size(out.description.settings.screen_height_px, "screen_height_px", check);
}

void read_hierarchy(const Json& list, size_t viewable_count, const Places& places,
                    ParsedDescription& out) {
  if (!list.is_array()) {
    FieldChecker("hierarchy", "hierarchy", places, out)
        .fault("an array expected, got " + described_value(list));
    return;
  }
  size_t position = 0;
  for (const auto& item : list) {
    ++position;
    FieldChecker check(hierarchy_where(position, item), "hierarchy/" + std::to_string(position),
                       places, out);
    HierarchyRecord record;
    if (!item.is_object()) {
      check.fault("an object expected, got " + described_value(item));
      continue;
    }
    // A field that fails its check keeps its default, so a faulty viewable_number is 0 below.
    read_fields(item, hierarchy_fields(), check, record);
    // The index builders never index a deleted record, so its code may fill the whole field.
    const bool deleted = is_deleted(record);
    const size_t limit = deleted                       ? hierarchy_layout::kWbsWidth
                         : record.viewable_number >= 0 ? kMaxWbs - 1
                                                       : kMaxWbs;
    if (!check.faulted("wbs") && record.wbs.size() > limit) {
      check.fault("wbs", std::to_string(record.wbs.size()) + " characters, at most " +
                             std::to_string(limit) + " fit" +
                             (!deleted && record.viewable_number >= 0
                                  ? " when viewable_number is 0 or more (the index adds one)"
                                  : ""));
    }
    if (record.viewable_number > 0 &&
        static_cast<uint64_t>(record.viewable_number) > viewable_count) {
      check.fault("viewable_number", std::to_string(record.viewable_number) +
                                         " points past the last viewable item (" +
                                         (viewable_count == 0 ? std::string("there are none")
                                                              : std::to_string(viewable_count)) +
                                         ")");
    }
    out.description.hierarchy.push_back(std::move(record));
  }
}

void read_viewable_items(const Json& list, const Json& hierarchy, const Places& places,
                         ParsedDescription& out) {
  if (!list.is_array()) {
    FieldChecker("viewable_items", "viewable_items", places, out)
        .fault("an array expected, got " + described_value(list));
    return;
  }
  const auto users = viewable_users(hierarchy);
  size_t position = 0;
  for (const auto& item : list) {
    ++position;
    const std::string where = viewable_where(position, users);
    FieldChecker check(where, "viewable_items/" + std::to_string(position), places, out);
    ViewableRecord record;
    record.item_number = static_cast<int32_t>(position);
    if (!item.is_object()) {
      check.fault("an object expected, got " + described_value(item));
      continue;
    }
    const size_t before = out.errors.size();
    read_fields(item, viewable_fields(), check, record);
    if (out.errors.size() == before) {
      if (record.item_number != static_cast<int64_t>(position)) {
        out.warnings.push_back(where + ": item_number " + std::to_string(record.item_number) +
                               " is not its position; the generator takes the record for damaged");
      }
      if (record.flags & kViewableDamagedFlag) {
        out.warnings.push_back(where +
                               ": flags has bit 0x40 set, which marks the record as damaged");
      }
    }
    out.description.viewable_items.push_back(std::move(record));
  }
}

// An iterator over the description's text that keeps, in `consumed`, how far the JSON reader
// has read: at each event of the reader, the end of the token that made it.
class ReadingPosition {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ReadingPosition(const char* at, const char* begin, size_t* consumed)
      : at_(at), begin_(begin), consumed_(consumed) {}
  reference operator*() const {
    *consumed_ = static_cast<size_t>(at_ - begin_) + 1;
    return *at_;
  }
  ReadingPosition& operator++() {
    ++at_;
    return *this;
  }
  ReadingPosition operator++(int) {
    ReadingPosition before = *this;
    ++at_;
    return before;
  }
  bool operator==(const ReadingPosition& other) const { return at_ == other.at_; }
  bool operator!=(const ReadingPosition& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char* begin_;
  size_t* consumed_;
};

// Follows the reader's events: records where each key and each item stands, and names the
// place of a key given twice in one object.
class PlaceRecorder {
 public:
  PlaceRecorder(Places& places, const size_t& consumed) : places_(places), consumed_(consumed) {}

  bool event(nlohmann::json::parse_event_t event, const Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start: {
        const std::string path = element_path();
        // The "{" or "[" is the last character read.
        if (!path.empty()) places_.add(path, consumed_ - 1);
        frames_.push_back({event == Event::array_start, 0, {}, {}, path});
        break;
      }
      case Event::object_end:
      case Event::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Event::key: {
        if (frames_.empty()) break;
        const auto& key = parsed.get_ref<const std::string&>();
        Frame& frame = frames_.back();
        frame.last_key = key;
        const std::string path = child_path(frame.path, key);
        const size_t start = places_.string_start(consumed_ - 1);
        if (!frame.keys.insert(key).second && error_.empty()) {
          error_ = place() + ": field " + Json(key).dump() + " given twice";
          error_place_ = places_.at_offset(start);
        }
        places_.add(path, start);
        break;
      }
      case Event::value:
        // An item that is not an object: placed at the value.
        if (!frames_.empty() && frames_.back().is_array) {
          const std::string path = element_path();
          places_.add(path, places_.value_start(consumed_));
        }
        break;
    }
    return true;
  }
  const std::string& error() const { return error_; }
  TextPlace error_place() const { return error_place_; }

 private:
  struct Frame {
    bool is_array;
    size_t elements;
    std::set<std::string> keys;
    std::string last_key;
    std::string path;
  };

  static std::string child_path(const std::string& parent, const std::string& child) {
    return parent.empty() ? child : parent + "/" + child;
  }

  // The path of the element that starts now: counted in its array, or named by its key.
  std::string element_path() {
    if (frames_.empty()) return "";
    Frame& frame = frames_.back();
    if (frame.is_array) return child_path(frame.path, std::to_string(++frame.elements));
    return child_path(frame.path, frame.last_key);
  }

  std::string place() const {
    if (frames_.size() < 2) return "top level";
    const std::string& part = frames_[0].last_key;
    if (part == "settings") return "settings";
    if (frames_.size() >= 3 && frames_[1].is_array) {
      const std::string n = std::to_string(frames_[1].elements);
      if (part == "hierarchy") return "hierarchy item " + n;
      if (part == "viewable_items") return "viewable item " + n;
    }
    return part;
  }

  Places& places_;
  const size_t& consumed_;
  std::vector<Frame> frames_;
  std::string error_;
  TextPlace error_place_;
};

}  // namespace

ParsedDescription parse_description(std::string_view json_text) {
  ParsedDescription out;
  Places places(json_text);
  size_t consumed = 0;
  PlaceRecorder recorder(places, consumed);
  Json root;
  try {
    const char* begin = json_text.data();
    root = Json::parse(ReadingPosition(begin, begin, &consumed),
                       ReadingPosition(begin + json_text.size(), begin, &consumed),
                       [&recorder](int, nlohmann::json::parse_event_t event, Json& parsed) {
                         return recorder.event(event, parsed);
                       });
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number too large for any number type (out of range).
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    out.errors.push_back("not valid JSON: " + what);
    // A syntax error says its line and column; a number out of range ends where it was read.
    unsigned long line = 0, column = 0;
    const size_t at = what.find(" at line ");
    if (at != std::string::npos &&
        std::sscanf(what.c_str() + at, " at line %lu, column %lu", &line, &column) == 2) {
      out.error_places.push_back({line, column});
    } else {
      out.error_places.push_back(places.at_offset(places.value_start(consumed)));
    }
    return out;
  }
  if (!recorder.error().empty()) {
    out.errors.push_back(recorder.error());
    out.error_places.push_back(recorder.error_place());
    return out;
  }
  if (!root.is_object()) {
    out.errors.push_back("top level: an object expected, got " + described_value(root));
    out.error_places.push_back(places.at_offset(0));
    return out;
  }
  FieldChecker top("top level", "", places, out);
  static const std::vector<std::string_view> kTopLevel = {
      "settings", "hierarchy", "viewable_items", "index", "page", kCommentKey, kSchemaKey};
  for (const auto& [key, value] : root.items()) {
    if (std::find(kTopLevel.begin(), kTopLevel.end(), key) == kTopLevel.end()) {
      top.fault_at(key, unknown_field(key, kTopLevel));
    }
  }
  static const Json kEmptyList = Json::array();
  const auto find = [&root](const char* key) -> const Json* {
    const auto it = root.find(key);
    return it == root.end() ? nullptr : &*it;
  };
  const Json* settings = find("settings");
  const Json* hierarchy = find("hierarchy");
  const Json* viewable = find("viewable_items");
  const Json& hierarchy_list = hierarchy ? *hierarchy : kEmptyList;
  const Json& viewable_list = viewable ? *viewable : kEmptyList;

  read_settings(settings, places, out);
  read_hierarchy(hierarchy_list, viewable_list.is_array() ? viewable_list.size() : 0, places, out);
  read_viewable_items(viewable_list, hierarchy_list, places, out);
  if (const Json* page = find("page")) {
    read_page_options(*page, out.page, out.errors);
    // Each of the page's faults is placed at its field ("page: touch: ..."), or at the page.
    while (out.error_places.size() < out.errors.size()) {
      const std::string& e = out.errors[out.error_places.size()];
      const size_t colon = e.find(": ", 6);
      TextPlace place;
      if (e.rfind("page: ", 0) == 0 && colon != std::string::npos) {
        place = places.at("page/" + e.substr(6, colon - 6));
      }
      out.error_places.push_back(place.line != 0 ? place : places.at("page"));
    }
  }
  return out;
}

std::string located_error(const std::string& file, const ParsedDescription& parsed, size_t i) {
  const TextPlace place = i < parsed.error_places.size() ? parsed.error_places[i] : TextPlace{};
  if (place.line == 0) return file + ": " + parsed.errors[i];
  return file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
         parsed.errors[i];
}

}  // namespace qz::projectfile
