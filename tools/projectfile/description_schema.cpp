/*
 * Builds the JSON Schema of a project description as text. description_schema() joins the parts
 * for settings, hierarchy items, viewable items and the page, which in turn use small helpers for
 * texts, integers, hot keys and comments. Text widths come from the record layouts and most
 * integer ranges from the C++ types. Limits written by hand, such as the 8 pixels of the screen
 * and the 99 and 100 of a WBS code, have to agree with the parser.
 */
#include "tools/projectfile/description_schema.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/hierarchy_record.h"
#include "common/viewable_record.h"
#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

using Json = nlohmann::ordered_json;

// A pattern that matches text of code page 437 characters alone, without NUL: the characters
// of bytes 0x01 to 0xFF, and the pictures that stand for the low bytes.
std::string code_page_pattern() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string pattern = "^[";
  for (const char32_t c : cp437_characters()) {
    pattern += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) pattern += kHex[(c >> shift) & 15];
  }
  return pattern + "]*$";
}

// maxLength counts characters, not UTF-8 bytes. That agrees with the parser's limit, because a
// code page 437 character takes one byte in the record.
Json text(size_t width, const std::string& what) {
  return {{"type", "string"},
          {"maxLength", width},
          {"$ref", "#/$defs/codePage437"},
          {"description", what + " At most " + std::to_string(width) + " characters."}};
}

template <typename T>
Json integer(const std::string& what) {
  // int64_t holds the limits of the int8_t, int16_t and int32_t used below; int8_t gives -128 and
  // 127.
  const auto lo = static_cast<int64_t>(std::numeric_limits<T>::min());
  const auto hi = static_cast<int64_t>(std::numeric_limits<T>::max());
  return {
      {"type", "integer"},
      {"minimum", lo},
      {"maximum", hi},
      {"description", what + " From " + std::to_string(lo) + " to " + std::to_string(hi) + "."}};
}

// There is no minLength, so the empty text passes. An é counts as one character though it is two
// bytes in UTF-8.
Json hot_key(const std::string& what) {
  return {{"type", "string"},
          {"maxLength", 1},
          {"$ref", "#/$defs/codePage437"},
          {"description", what + " One character, or \"\" for none."}};
}

// Without a type, any JSON value passes. The objects have to list this key, since their
// additionalProperties is false and would refuse it.
Json comment() { return {{"description", "Anything, for the reader; pack ignores it."}}; }

Json settings() {
  Json properties;
  properties["column_gap_tenths"] =
      integer<int8_t>("The gap between the columns of buttons, in tenths of a character.");
  // Entry i describes the key colour_(i+1), which the parser stores in colour[i], so the order
  // matters, and the loop below counts on six texts.
  static const char* const kColours[] = {"The screen's colour (a DOS colour number, 0 to 15).",
                                         "The colour of button text and frames.",
                                         "The colour of hot keys and of the focus.",
                                         "The colour of button faces.",
                                         "The colour of the picture and document area.",
                                         "The colour of the next-page control."};
  for (int i = 0; i < 6; ++i) {
    properties["colour_" + std::to_string(i + 1)] = integer<int8_t>(kColours[i]);
  }
  properties["viewable_picture_pages"] = integer<int8_t>("Pages of a picture item's screen.");
  Json width = integer<int16_t>("The width of the screen in pixels (pictures are pixels of it).");
  // Raises the lower end from -32768 to 8, so 7 is refused as in the parser. The description is
  // replaced next because integer() has already written the old range into it.
  width["minimum"] = 8;
  width["description"] = "The width of the screen in pixels. From 8 to 32767.";
  // Copied after the minimum is set, so the height gets the same limits and needs only its own
  // text.
  Json height = width;
  height["description"] = "The height of the screen in pixels. From 8 to 32767.";
  properties["screen_width_px"] = width;
  properties["screen_height_px"] = height;
  properties["row_gap_tenths"] =
      integer<int8_t>("The gap between the rows of buttons, in tenths of a text line.");
  properties["comment"] = comment();
  return {{"type", "object"},
          {"description",
           "The settings record. A field left out takes the sample's value (a 640 x 480 "
           "screen, gaps of 10, colours 1, 15, 14, 0, 11, 4)."},
          {"properties", properties},
          {"additionalProperties", false}};
}

Json hierarchy_item() {
  using namespace hierarchy_layout;
  Json properties;
  properties["wbs"] = {
      {"type", "string"},
      {"maxLength", kWbsWidth},
      {"$ref", "#/$defs/codePage437"},
      {"description",
       "The work breakdown structure code: the item's place in the hierarchy, one character a "
       "level (\"1\", \"2\" at the top, \"11\", \"12\" under \"1\"). A code that begins with "
       "\"0\" is a deleted item. At most 100 characters, 99 when viewable_number is 0 or more, "
       "102 for a deleted item. Do not use \"0\" or \"/\" after the first character."}};
  // A schema cannot compare this number with the length of viewable_items, so that limit stands in
  // the text alone and is left to the parser. Negative numbers pass in both.
  properties["viewable_number"] = integer<int32_t>(
      "The viewable item the item shows (1 for the first), 0 for none; at most the number of "
      "viewable items.");
  properties["item_name"] = text(kItemNameWidth, "The item's name, its button's label.");
  properties["icon_file"] = text(
      kIconFileWidth, "The icon picture of the item's button (PCX; .PCC is added without a dot).");
  properties["hot_key"] = hot_key("The key that opens the item.");
  for (const char* rect : {"rect_x1", "rect_y1", "rect_x2", "rect_y2"}) {
    properties[rect] = integer<int16_t>("A corner of the item's rectangle.");
  }
  properties["extra_text_1"] = text(kExtraTextWidth, "A text the record carries.");
  properties["extra_text_2"] = text(kExtraTextWidth, "A text the record carries.");
  properties["comment"] = comment();
  // The index key of the code: 100 characters, one fewer when the item gets a second entry
  // (viewable_number 0 or more, as when it is left out); a deleted code fills the field.
  const Json limit = {
      {"if",
       {{"properties", {{"wbs", {{"type", "string"}, {"pattern", "^0"}}}}}, {"required", {"wbs"}}}},
      {"else",
       {{"if",
         {{"properties", {{"viewable_number", {{"type", "integer"}, {"maximum", -1}}}}},
          {"required", {"viewable_number"}}}},
        {"then", {{"properties", {{"wbs", {{"type", "string"}, {"maxLength", 100}}}}}}},
        {"else", {{"properties", {{"wbs", {{"type", "string"}, {"maxLength", 99}}}}}}}}}};
  // The limit in allOf narrows the width already set for wbs. A code that begins with 0 meets the
  // outer if, which has no then, so the field's width remains. For other codes viewable_number -1
  // gives 100 and 0 gives 99. Left out it gives 99 too, but only because the inner if has
  // required: properties alone accepts a missing key.
  return {{"type", "object"},
          {"description", "One record of the hierarchy file, in file order."},
          {"properties", properties},
          {"additionalProperties", false},
          {"allOf", Json::array({limit})}};
}

Json viewable_item() {
  using namespace viewable_layout;
  Json properties;
  properties["item_number"] =
      integer<int32_t>("The item's position in viewable_items (left out: its position).");
  properties["pathname"] =
      text(kPathnameWidth, "The picture (a name ending in .PCX) or document that the item shows.");
  properties["label"] = text(kLabelWidth, "The label of the item's screen.");
  properties["icon_file"] = text(kIconFileWidth, "The icon picture of the item's button.");
  properties["item_name"] = text(kItemNameWidth, "The item's name.");
  properties["hot_key"] = hot_key("The key that opens the item.");
  for (int i = 1; i <= 3; ++i) {
    properties["extra_number_" + std::to_string(i)] =
        integer<int32_t>("A number the record carries.");
  }
  // 64 passes here, as the parser gives only a warning for bit 0x40.
  properties["flags"] = {
      {"type", "integer"},
      {"minimum", 0},
      {"maximum", 255},
      {"description",
       "The record's flag bits. From 0 to 255; bit 0x40 marks the record as damaged."}};
  properties["comment"] = comment();
  return {{"type", "object"},
          {"description", "One record of the viewable item file, numbered from 1."},
          {"properties", properties},
          {"additionalProperties", false}};
}

Json page() {
  // idle_seconds needs anyOf because its values are not one range: 0 meets the first branch, 30 to
  // 86400 (one day) the second, and 15 neither.
  return {
      {"type", "object"},
      {"description", "Options of the HTML page that build makes; not in the project files."},
      {"properties",
       {{"title",
         {{"type", "string"},
          {"description",
           "The page's title (default: the description's file name without .json)."}}},
        {"lang",
         {{"type", "string"},
          {"description", "The language of the records' texts, a BCP 47 tag (default en)."}}},
        {"idle_seconds",
         {{"type", "integer"},
          {"anyOf", Json::array({Json{{"type", "integer"}, {"const", 0}},
                                 Json{{"type", "integer"}, {"minimum", 30}, {"maximum", 86400}}})},
          {"description",
           "For kiosks: back to the start screen after this many seconds without a key, "
           "click or touch. 0, the default, is off; otherwise 30 to 86400."}}},
        {"touch",
         {{"type", "boolean"}, {"description", "Targets of at least 44 x 44 CSS pixels."}}},
        {"icon_labels",
         {{"type", "boolean"},
          {"description", "Picture buttons show the item's name and hot key too (default true)."}}},
        {"comment", comment()}}},
      {"additionalProperties", false}};
}

}  // namespace

std::string description_schema() {
  Json schema;
  schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
  schema["title"] = "qz project description";
  schema["description"] =
      "A project's three files (settings, hierarchy, viewable items) as projectfile pack "
      "reads them. Text is Unicode; each character must be one of code page 437.";
  schema["type"] = "object";
  // Keys not listed are refused at this level too, so $schema has to be here for a description to
  // name its schema, and index for one that holds a dumped index. Nothing is required, so an empty
  // object is valid.
  schema["properties"] = {
      {"$schema", {{"type", "string"}, {"description", "The schema the description follows."}}},
      {"settings", settings()},
      {"hierarchy",
       {{"type", "array"},
        {"description", "The hierarchy records, in file order."},
        {"items", hierarchy_item()}}},
      {"viewable_items",
       {{"type", "array"},
        {"description", "The viewable item records; viewable_number 1 is the first."},
        {"items", viewable_item()}}},
      {"page", page()},
      {"index", {{"description", "The index, as dump lists it; pack ignores it."}}},
      {"comment", comment()}};
  schema["additionalProperties"] = false;
  // The $ref of text(), hot_key() and wbs point to this name from the root of the document;
  // renaming it here alone would break them.
  schema["$defs"] = {{"codePage437",
                      {{"type", "string"},
                       {"pattern", code_page_pattern()},
                       {"description", "Characters of code page 437, without NUL."}}}};
  // The pattern holds escapes instead of the characters, and dump() doubles their backslashes, as
  // JSON text needs.
  return schema.dump(2) + "\n";
}

}  // namespace qz::projectfile
