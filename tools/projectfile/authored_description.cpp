/*
 * Builds the JSON text by hand, piece by piece, to control its layout: settings one to a line,
 * then one line for each record. A Line object gathers the fields of one record and leaves out
 * those at their default, while the writer adds the commas and line breaks between records. Text
 * values pass through the JSON library for quoting and escaping.
 */
#include "tools/projectfile/authored_description.h"

#include <nlohmann/json.hpp>

#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

// The bytes are turned into UTF-8 before dump, which by default throws on text that is not valid
// UTF-8. Byte 0x82 comes out as é.
std::string text(const std::string& bytes) { return nlohmann::json(cp437_to_utf8(bytes)).dump(); }

// A comment is UTF-8 text; a byte that is not (a file name of another code page) becomes U+FFFD.
std::string comment_text(const std::string& utf8) {
  // -1 keeps the output on one line and false leaves letters such as é unescaped; the replace
  // handler takes the place of the default one, which throws.
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The fields of one item on one line: "{"a": 1, "b": "x"}".
class Line {
 public:
  void text_field(const char* name, const std::string& bytes, bool always = false) {
    if (always || !bytes.empty()) add(name, text(bytes));
  }
  void key_field(char key) {
    if (key != '\0') add("hot_key", text(std::string(1, key)));
  }
  template <typename T>
  void number_field(const char* name, T value, bool always = false) {
    // Zero counts as "not set" unless always is given, so a zero that matters has to be forced
    // out.
    if (always || value != 0) add(name, std::to_string(value));
  }
  // Adds the comment as the last field. The gathered fields are not cleared, so each record needs
  // a fresh Line.
  std::string done(const std::string& comment) {
    if (!comment.empty()) add("comment", comment_text(comment));
    return "{" + fields_ + "}";
  }

 private:
  void add(const char* name, const std::string& value) {
    // The value must already be JSON text, and the name is written without escaping.
    if (!fields_.empty()) fields_ += ", ";
    fields_ += "\"" + std::string(name) + "\": " + value;
  }
  std::string fields_;
};

std::string comment_at(const std::vector<std::string>& comments, size_t i) {
  return i < comments.size() ? comments[i] : std::string();
}

}  // namespace

std::string write_authored_description(const AuthoredDescription& description) {
  const ProjectDescription& p = description.project;
  const Settings& s = p.settings;
  std::string out = "{\n";
  if (!description.comment.empty()) {
    out += "  \"comment\": " + comment_text(description.comment) + ",\n";
  }
  out += "  \"settings\": {\n";
  out += "    \"screen_width_px\": " + std::to_string(s.screen_width_px) + ",\n";
  out += "    \"screen_height_px\": " + std::to_string(s.screen_height_px) + ",\n";
  out += "    \"column_gap_tenths\": " + std::to_string(s.column_gap_tenths) + ",\n";
  out += "    \"row_gap_tenths\": " + std::to_string(s.row_gap_tenths) + ",\n";
  out += "    \"viewable_picture_pages\": " + std::to_string(s.viewable_picture_pages) + ",\n";
  for (size_t i = 0; i < settings_layout::kColourCount; ++i) {
    // Names count from 1 and the array from 0: colour[5] is written as "colour_6". The last one
    // takes no comma, as JSON allows none before a closing brace.
    out += "    \"colour_" + std::to_string(i + 1) + "\": " + std::to_string(s.colour[i]) +
           (i + 1 < settings_layout::kColourCount ? ",\n" : "\n");
  }
  out += "  },\n";

  out += "  \"hierarchy\": [";
  for (size_t i = 0; i < p.hierarchy.size(); ++i) {
    const HierarchyRecord& r = p.hierarchy[i];
    Line line;
    line.text_field("wbs", r.wbs, true);
    line.number_field("viewable_number", r.viewable_number);
    line.text_field("item_name", r.item_name);
    line.text_field("icon_file", r.icon_file);
    line.key_field(r.hot_key);
    line.number_field("rect_x1", r.rect_x1);
    line.number_field("rect_y1", r.rect_y1);
    line.number_field("rect_x2", r.rect_x2);
    line.number_field("rect_y2", r.rect_y2);
    line.text_field("extra_text_1", r.extra_text_1);
    line.text_field("extra_text_2", r.extra_text_2);
    // The comma goes in front of each record but the first, so none trails after the last.
    out +=
        (i == 0 ? "\n    " : ",\n    ") + line.done(comment_at(description.hierarchy_comments, i));
  }
  out += p.hierarchy.empty() ? "],\n" : "\n  ],\n";

  out += "  \"viewable_items\": [";
  for (size_t i = 0; i < p.viewable_items.size(); ++i) {
    const ViewableRecord& r = p.viewable_items[i];
    Line fields;
    // An item whose number is its position needs none: a number left out is the position.
    if (r.item_number != static_cast<int32_t>(i + 1)) {
      // Forced out because 0 is a possible number here: left out, it would be read back as the
      // position.
      fields.number_field("item_number", r.item_number, true);
    }
    fields.text_field("pathname", r.pathname, true);
    fields.text_field("label", r.label);
    fields.text_field("icon_file", r.icon_file);
    fields.text_field("item_name", r.item_name);
    fields.key_field(r.hot_key);
    fields.number_field("extra_number_1", r.extra_number_1);
    fields.number_field("extra_number_2", r.extra_number_2);
    fields.number_field("extra_number_3", r.extra_number_3);
    fields.number_field("flags", static_cast<int>(r.flags));
    out +=
        (i == 0 ? "\n    " : ",\n    ") + fields.done(comment_at(description.viewable_comments, i));
  }
  // An empty list closes on the same line as "[]"; this is the last member, so no comma follows.
  out += p.viewable_items.empty() ? "]\n" : "\n  ]\n";
  out += "}\n";
  return out;
}

}  // namespace qz::projectfile
