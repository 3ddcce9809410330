#include "tools/projectfile/description_parser.h"

#include <cstdint>
#include <cstdio>
#include <functional>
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
// The longest WBS code an index key can carry, and one less when the record gets a second
// index entry (viewable_number 0 or more), whose key adds one character.
constexpr size_t kMaxWbs = 100;

std::string describe(const Json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  std::string text = v.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

std::string hex_char(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  return hex;
}

// Collects the faults of one item; every message starts with the item's name.
class FieldChecker {
 public:
  FieldChecker(std::string where, std::vector<std::string>& errors)
      : where_(std::move(where)), errors_(errors) {}

  void fault(std::string_view field, const std::string& message) {
    errors_.push_back(where_ + ": " + std::string(field) + ": " + message);
    faulted_.insert(std::string(field));
  }
  bool faulted(std::string_view field) const { return faulted_.count(std::string(field)) != 0; }
  void fault(const std::string& message) { errors_.push_back(where_ + ": " + message); }

  // Text mapped to code page 437; max_chars = npos leaves the length to the caller.
  bool text(const Json& v, std::string_view field, size_t max_chars, std::string& out) {
    if (!v.is_string()) {
      fault(field, "text expected, got " + describe(v));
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
                       " expected, got " + describe(v));
      return false;
    }
    out = static_cast<T>(v.get<int64_t>());
    return true;
  }

  bool hot_key(const Json& v, std::string_view field, char& out) {
    std::string bytes;
    if (!text(v, field, std::string::npos, bytes)) return false;
    if (bytes.size() > 1) {
      fault(field, "one character or none expected, got " + describe(v));
      return false;
    }
    out = bytes.empty() ? '\0' : bytes[0];
    return true;
  }

 private:
  std::string where_;
  std::vector<std::string>& errors_;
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
    if (!known) check.fault("unknown field " + Json(key).dump());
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

void read_settings(const Json* settings, ParsedDescription& out) {
  FieldChecker check("settings", out.errors);
  out.description.settings = default_settings();
  if (settings) {
    if (!settings->is_object()) {
      check.fault("an object expected, got " + describe(*settings));
      return;
    }
    read_fields(*settings, settings_fields(), check, out.description.settings);
  }
  check_screen_size(out.description.settings.screen_width_px, "screen_width_px", check);
  check_screen_size(out.description.settings.screen_height_px, "screen_height_px", check);
}

void read_hierarchy(const Json& list, size_t viewable_count, ParsedDescription& out) {
  if (!list.is_array()) {
    FieldChecker("hierarchy", out.errors).fault("an array expected, got " + describe(list));
    return;
  }
  size_t position = 0;
  for (const auto& item : list) {
    ++position;
    FieldChecker check(hierarchy_where(position, item), out.errors);
    HierarchyRecord record;
    if (!item.is_object()) {
      check.fault("an object expected, got " + describe(item));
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

void read_viewable_items(const Json& list, const Json& hierarchy, ParsedDescription& out) {
  if (!list.is_array()) {
    FieldChecker("viewable_items", out.errors).fault("an array expected, got " + describe(list));
    return;
  }
  const auto users = viewable_users(hierarchy);
  size_t position = 0;
  for (const auto& item : list) {
    ++position;
    const std::string where = viewable_where(position, users);
    FieldChecker check(where, out.errors);
    ViewableRecord record;
    record.item_number = static_cast<int32_t>(position);
    if (!item.is_object()) {
      check.fault("an object expected, got " + describe(item));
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

// Names the place of a key in the description, for a key given twice in one object.
class DuplicateKeyFinder {
 public:
  bool event(nlohmann::json::parse_event_t event, const Json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        count_element();
        frames_.push_back({event == Event::array_start, 0, {}, {}});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Event::key: {
        if (frames_.empty()) break;
        const auto& key = parsed.get_ref<const std::string&>();
        if (!frames_.back().keys.insert(key).second && error_.empty()) {
          error_ = place() + ": field " + Json(key).dump() + " given twice";
        }
        frames_.back().last_key = key;
        break;
      }
      case Event::value:
        count_element();
        break;
    }
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    bool is_array;
    size_t elements;
    std::set<std::string> keys;
    std::string last_key;
  };

  void count_element() {
    if (!frames_.empty() && frames_.back().is_array) ++frames_.back().elements;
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

  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

ParsedDescription parse_description(std::string_view json_text) {
  ParsedDescription out;
  DuplicateKeyFinder duplicates;
  Json root;
  try {
    root = Json::parse(json_text,
                       [&duplicates](int, nlohmann::json::parse_event_t event, Json& parsed) {
                         return duplicates.event(event, parsed);
                       });
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number too large for any number type (out of range).
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    out.errors.push_back("not valid JSON: " + what);
    return out;
  }
  if (!duplicates.error().empty()) {
    out.errors.push_back(duplicates.error());
    return out;
  }
  if (!root.is_object()) {
    out.errors.push_back("top level: an object expected, got " + describe(root));
    return out;
  }
  FieldChecker top("top level", out.errors);
  for (const auto& [key, value] : root.items()) {
    if (key != "settings" && key != "hierarchy" && key != "viewable_items" && key != "index" &&
        key != "page" && key != kCommentKey) {
      top.fault("unknown field " + Json(key).dump());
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

  read_settings(settings, out);
  read_hierarchy(hierarchy_list, viewable_list.is_array() ? viewable_list.size() : 0, out);
  read_viewable_items(viewable_list, hierarchy_list, out);
  if (const Json* page = find("page")) read_page_options(*page, out.page, out.errors);
  return out;
}

}  // namespace qz::projectfile
