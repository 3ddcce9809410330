/*
 * Builds a project description as JSON text indented by two. One helper makes the object for the
 * settings, a hierarchy record, a viewable record or an index, and write_description sets these
 * under the root. The JSON type keeps keys in the order they are first assigned, so the order of
 * the assignments is the order of the output.
 */
#include "tools/projectfile/description_writer.h"

#include <nlohmann/json.hpp>

#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

using Json = nlohmann::ordered_json;

// dump() throws on a string that is not valid UTF-8, so code page 437 bytes must be converted
// before they go into the JSON.
std::string text(const std::string& bytes) { return cp437_to_utf8(bytes); }

// NUL stands for no hot key and gives "", so the field is written in either case; 0x82 gives "é".
std::string hot_key(char key) {
  return key == '\0' ? std::string() : cp437_to_utf8(std::string(1, key));
}

Json settings_json(const Settings& s) {
  Json j;
  j["column_gap_tenths"] = s.column_gap_tenths;
  // The array counts from 0 and the keys from 1: colour[0] is written as colour_1.
  for (size_t i = 0; i < settings_layout::kColourCount; ++i) {
    j["colour_" + std::to_string(i + 1)] = s.colour[i];
  }
  j["viewable_picture_pages"] = s.viewable_picture_pages;
  j["screen_width_px"] = s.screen_width_px;
  j["screen_height_px"] = s.screen_height_px;
  j["row_gap_tenths"] = s.row_gap_tenths;
  return j;
}

Json hierarchy_json(const HierarchyRecord& r) {
  Json j;
  j["wbs"] = text(r.wbs);
  j["viewable_number"] = r.viewable_number;
  j["item_name"] = text(r.item_name);
  j["icon_file"] = text(r.icon_file);
  j["hot_key"] = hot_key(r.hot_key);
  j["rect_x1"] = r.rect_x1;
  j["rect_y1"] = r.rect_y1;
  j["rect_x2"] = r.rect_x2;
  j["rect_y2"] = r.rect_y2;
  j["extra_text_1"] = text(r.extra_text_1);
  j["extra_text_2"] = text(r.extra_text_2);
  return j;
}

Json viewable_json(const ViewableRecord& r) {
  Json j;
  j["item_number"] = r.item_number;
  j["pathname"] = text(r.pathname);
  j["label"] = text(r.label);
  j["icon_file"] = text(r.icon_file);
  j["item_name"] = text(r.item_name);
  j["hot_key"] = hot_key(r.hot_key);
  j["extra_number_1"] = r.extra_number_1;
  j["extra_number_2"] = r.extra_number_2;
  j["extra_number_3"] = r.extra_number_3;
  j["flags"] = r.flags;
  return j;
}

Json index_json(const IndexListing& index) {
  Json entries = Json::array();
  for (const auto& e : index.entries) {
    Json j;
    // The key is absent, not empty, in the other forms.
    if (index.form == IndexForm::kText) j["entry_code"] = text(e.entry_code);
    j["level"] = e.level;
    j["record_number"] = e.record_number;
    j["entry_flag"] = e.entry_flag;
    j["key"] = text(e.key);
    entries.push_back(std::move(j));
  }
  Json j;
  j["form"] = index_form_name(index.form);
  j["entries"] = std::move(entries);
  return j;
}

}  // namespace

std::string write_description(const ProjectDescription& project, const IndexListing* index) {
  Json root;
  root["settings"] = settings_json(project.settings);
  // Set before the loop, so that a project without items still has the key, with [] as its value.
  root["hierarchy"] = Json::array();
  for (const auto& r : project.hierarchy) root["hierarchy"].push_back(hierarchy_json(r));
  root["viewable_items"] = Json::array();
  for (const auto& r : project.viewable_items) root["viewable_items"].push_back(viewable_json(r));
  if (index) root["index"] = index_json(*index);
  return root.dump(2) + "\n";
}

}  // namespace qz::projectfile
