/*
 * Looks through a parsed description for things that fit their records but would spoil the
 * generated application, and reports them as plain message strings. application_warnings runs a
 * Checker, which gathers the codes in use, then looks for missing parents, clashing hot keys and
 * absent files, adding to one shared list. Its file check takes its list from shown_files, which
 * callers can also use directly. line_end_faults is a separate pass over the text fields and needs
 * no file system. Deleted hierarchy records are passed over but still count in the item numbers
 * shown.
 */
#include "tools/projectfile/application_checks.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "common/icon_file_name.h"
#include "common/viewable_record.h"
#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

// A field's bytes shown as the description writes them: a JSON string of Unicode text.
std::string quoted(const std::string& bytes) { return nlohmann::json(cp437_to_utf8(bytes)).dump(); }

std::string hierarchy_where(size_t index, const HierarchyRecord& r) {
  return "hierarchy item " + std::to_string(index + 1) + " (WBS " + quoted(r.wbs) + ")";
}

// A hot key's character in small letters, as the page compares keys: the capitals of code
// page 437 (A to Z, the accented Latin ones such as Ä and É, and the Greek Σ and Φ) with their
// small letters.
char32_t small_letter(char key) {
  // The cast comes first because char may be signed: a byte such as 0x82 would otherwise widen to
  // a negative number.
  const char32_t c = cp437_char(static_cast<uint8_t>(key));
  // 0xD7 is the multiplication sign, which sits among the Latin capitals and has no small form. In
  // these ranges the small letter lies 0x20 higher: É is 0xC9 and é is 0xE9.
  const bool capital = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
                       (c >= 0x391 && c <= 0x3A9);
  return capital ? c + 0x20 : c;
}

bool letter_or_key_equal(char a, char b) { return small_letter(a) == small_letter(b); }

// The parent's code of an item: its code without the last character (one character a level).
std::string parent_code(const std::string& wbs) { return wbs.substr(0, wbs.size() - 1); }

// Keeps references to its arguments, so they must outlive it. run adds to warnings_ without
// clearing it, so one object serves for one run.
class Checker {
 public:
  Checker(const ProjectDescription& project, FileSystem& fs, const std::string& folder,
          const std::string& folder_words)
      : project_(project), fs_(fs), folder_(folder), folder_words_(folder_words) {}

  std::vector<std::string> run() {
    // Maps a code to the first undeleted item that has it; the second loop also uses it as the set
    // of existing codes.
    std::map<std::string, size_t> first_with_code;
    for (size_t i = 0; i < project_.hierarchy.size(); ++i) {
      const HierarchyRecord& r = project_.hierarchy[i];
      if (is_deleted(r)) continue;
      if (r.wbs.empty()) {
        warn(hierarchy_where(i, r) +
             ": wbs: empty; the index makes it a second start_up "
             "screen, which hides the top level");
        // An empty code stays out of the map, so it is not reported again as a duplicate.
        continue;
      }
      // The search starts at the second character, so a code may begin with either marker: "0"
      // passes, while "1/2" is reported for its "/".
      const size_t marker = r.wbs.find_first_of("0/", 1);
      if (marker != std::string::npos) {
        warn(hierarchy_where(i, r) + ": wbs: " + quoted(std::string(1, r.wbs[marker])) +
             " after the first character; the index marks an item's own screen with \"0\" and "
             "\"/\", so its screens get mixed up with another item's");
      }
      // emplace leaves an existing entry alone, so a third item with the same code is also
      // reported against the first one, not the second.
      const auto [at, added] = first_with_code.emplace(r.wbs, i);
      if (!added) {
        warn(hierarchy_where(i, r) + ": wbs: the code of " +
             hierarchy_where(at->second, project_.hierarchy[at->second]) +
             " too; their screens and hot keys get mixed up");
      }
    }
    // This needs a loop of its own: a child may stand before its parent, so the codes must be
    // complete first.
    for (size_t i = 0; i < project_.hierarchy.size(); ++i) {
      const HierarchyRecord& r = project_.hierarchy[i];
      // One-character codes are the top level and have no parent. For "12A" the code "12" must
      // exist; if it does not, "12A" is reported, but "12AB" is not, since its own parent "12A" is
      // there. A deleted parent counts as missing.
      if (is_deleted(r) || r.wbs.size() < 2) continue;
      const std::string parent = parent_code(r.wbs);
      if (first_with_code.count(parent) == 0) {
        warn(hierarchy_where(i, r) + ": wbs: no item has the parent code " + quoted(parent) +
             ", so no screen reaches this item");
      }
    }
    check_hot_keys();
    check_files();
    return warnings_;
  }

 private:
  void warn(std::string message) { warnings_.push_back(std::move(message)); }

  // Two items of one group (the children of one item, or the top level) with one hot key.
  void check_hot_keys() {
    // Keyed by parent code, with "" for the top level. The warnings therefore come out in order of
    // parent code, and in hierarchy order within a group.
    std::map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < project_.hierarchy.size(); ++i) {
      const HierarchyRecord& r = project_.hierarchy[i];
      // The test for an empty code must come before parent_code: the length there would wrap round
      // and give "", putting the item among the top-level ones.
      if (is_deleted(r) || r.wbs.empty() || r.hot_key == '\0') continue;
      groups[parent_code(r.wbs)].push_back(i);
    }
    for (const auto& [parent, members] : groups) {
      for (size_t m = 1; m < members.size(); ++m) {
        const HierarchyRecord& r = project_.hierarchy[members[m]];
        // Compares with the earlier members only and stops at the first match, so an item gets at
        // most one warning. With keys C, c and C, the second and third items are both reported
        // against the first.
        for (size_t earlier = 0; earlier < m; ++earlier) {
          const HierarchyRecord& e = project_.hierarchy[members[earlier]];
          if (!letter_or_key_equal(e.hot_key, r.hot_key)) continue;
          warn(hierarchy_where(members[m], r) + ": hot_key: " + quoted(std::string(1, r.hot_key)) +
               " is the hot key of " + hierarchy_where(members[earlier], e) +
               " too, on the same screen; the key opens only the first");
          break;
        }
      }
    }
  }

  void check_files() {
    for (const ShownFile& f : shown_files(project_)) check_file(f.where, f.field, f.name);
  }

  void check_file(const std::string& where, const char* field, const std::string& name) {
    // The lookup uses the name's own bytes joined to the folder; only the message turns them into
    // Unicode, and it shows the name without the folder.
    if (name.empty() || fs_.exists(name_from_folder(folder_, name))) return;
    warn(where + ": " + field + ": " + quoted(name) + " is not found from " + folder_words_ +
         "; the application shows its name instead");
  }

  const ProjectDescription& project_;
  FileSystem& fs_;
  const std::string& folder_;
  const std::string& folder_words_;
  std::vector<std::string> warnings_;
};

// The first byte of a field that ends a line, or 0.
uint8_t line_ending_byte(std::string_view field) {
  // 0 can stand for "none" because a zero byte is not among those looked for.
  for (const char c : field) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x0A || b == 0x0D || b == 0x1A) return b;
  }
  return 0;
}

void check_line_ends(const std::string& where, const char* field, std::string_view bytes,
                     std::vector<std::string>& faults) {
  const uint8_t b = line_ending_byte(bytes);
  if (b == 0) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The high and low four bits each pick a digit: 0x1A gives 1 and 10, so "0x1A".
  const std::string hex = {'0', 'x', kHex[b >> 4], kHex[b & 15]};
  faults.push_back(where + ": " + field + ": holds " +
                   (b == 0x1A ? "the end of text" : "a line end") + " (byte " + hex +
                   "), which cuts the line the application carries it in");
}

}  // namespace

std::vector<std::string> line_end_faults(const ProjectDescription& project) {
  std::vector<std::string> faults;
  for (size_t i = 0; i < project.hierarchy.size(); ++i) {
    const HierarchyRecord& r = project.hierarchy[i];
    if (is_deleted(r)) continue;
    const std::string where = hierarchy_where(i, r);
    check_line_ends(where, "wbs", r.wbs, faults);
    check_line_ends(where, "item_name", r.item_name, faults);
    check_line_ends(where, "icon_file", r.icon_file, faults);
    // The key is viewed as a field of one byte; an unset key is a zero byte and passes.
    check_line_ends(where, "hot_key", std::string_view(&r.hot_key, 1), faults);
    check_line_ends(where, "extra_text_1", r.extra_text_1, faults);
    check_line_ends(where, "extra_text_2", r.extra_text_2, faults);
  }
  // Viewable items are checked whether or not a hierarchy item refers to them, unlike in
  // shown_files.
  for (size_t v = 0; v < project.viewable_items.size(); ++v) {
    const ViewableRecord& item = project.viewable_items[v];
    const std::string where = "viewable item " + std::to_string(v + 1);
    check_line_ends(where, "pathname", item.pathname, faults);
    check_line_ends(where, "label", item.label, faults);
    check_line_ends(where, "icon_file", item.icon_file, faults);
    check_line_ends(where, "item_name", item.item_name, faults);
    check_line_ends(where, "hot_key", std::string_view(&item.hot_key, 1), faults);
  }
  return faults;
}

// Walks the hierarchy and follows viewable numbers, so a viewable item that no undeleted hierarchy
// item refers to is not listed.
std::vector<ShownFile> shown_files(const ProjectDescription& project) {
  std::vector<ShownFile> files;
  const auto add = [&files](const std::string& where, const char* field, std::string name,
                            bool picture) {
    if (!name.empty()) files.push_back({where, field, std::move(name), picture});
  };
  std::set<size_t> viewables;
  for (size_t i = 0; i < project.hierarchy.size(); ++i) {
    const HierarchyRecord& r = project.hierarchy[i];
    if (is_deleted(r)) continue;
    // Zero and negative numbers mean that no viewable item is attached, so the record's own icon
    // is shown. This also keeps the cast below from wrapping.
    if (r.viewable_number <= 0) {
      add(hierarchy_where(i, r), "icon_file", complete_icon_file_name(r.icon_file), true);
      continue;
    }
    const auto v = static_cast<size_t>(r.viewable_number);
    // Numbers are positions counted from 1: in a list of two, 2 is the last item and 3 is skipped,
    // with nothing listed for that record. The range test comes before the insert, which fails for
    // a number already seen, so a shared item is listed once, under the code of the first record
    // that shows it.
    if (v > project.viewable_items.size() || !viewables.insert(v).second) continue;
    const ViewableRecord& item = project.viewable_items[v - 1];
    const std::string where =
        "viewable item " + std::to_string(v) + " (shown by WBS " + quoted(r.wbs) + ")";
    add(where, "icon_file", complete_icon_file_name(item.icon_file), true);
    add(where, "pathname", item.pathname, is_picture_item(item));
  }
  return files;
}

std::string name_from_folder(const std::string& folder, const std::string& name) {
  // The empty test guards name[0]. Otherwise one slash joins the two: both "pics" and "pics/" with
  // "A.PCX" give "pics/A.PCX".
  if (folder.empty() || name.empty() || name[0] == '/' || name[0] == '\\') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> application_warnings(const ProjectDescription& project, FileSystem& fs,
                                              const std::string& folder,
                                              const std::string& folder_words) {
  return Checker(project, fs, folder, folder_words).run();
}

}  // namespace qz::projectfile
