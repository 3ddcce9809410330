/*
 * Turns the files of a project into a LoadedProject. The three required files are first read whole
 * into strings, and a fault in one of them ends the load before anything is decoded; then the
 * records and settings are decoded, and last the index is tried. A length that does not fit whole
 * records adds a warning and is no error. Warnings are appended to what the caller's project
 * already holds, so it must come in fresh, and after a false return it may be partly filled.
 */
#include "tools/projectfile/project_loader.h"

#include <utility>

#include "common/project_files.h"
#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {
namespace {

// Splits a file into whole records; a partial last record is noted, as no program reads it.
template <typename Record, typename Decode>
std::vector<Record> whole_records(const std::string& name, const std::string& bytes,
                                  size_t record_size, Decode decode,
                                  std::vector<std::string>& warnings) {
  std::vector<Record> records;
  // With 340-byte records, 700 bytes give 700 / 340 = 2 records, and the 20 bytes left over become
  // a warning.
  const size_t whole = bytes.size() / record_size;
  for (size_t i = 0; i < whole; ++i) {
    records.push_back(decode(reinterpret_cast<const uint8_t*>(bytes.data() + i * record_size)));
  }
  const size_t left = bytes.size() % record_size;
  if (left != 0) {
    warnings.push_back(name + ": the last " + std::to_string(left) + " bytes are not a whole " +
                       std::to_string(record_size) + "-byte record and are not shown");
  }
  return records;
}

}  // namespace

bool load_project(FileSystem& fs, const std::string& base, LoadedProject& project,
                  std::string& error) {
  const std::string hierarchy_name = project_file_name(base, kHierarchyExt);
  const std::string viewable_name = project_file_name(base, kViewableExt);
  const std::string settings_name = project_file_name(base, kSettingsExt);
  const std::string index_name = project_file_name(base, kIndexExt);

  std::string hierarchy, viewable, settings;
  // The order decides which file the error names when several are missing: hierarchy, viewable
  // items, settings.
  const std::pair<const std::string*, std::string*> needed[] = {
      {&hierarchy_name, &hierarchy}, {&viewable_name, &viewable}, {&settings_name, &settings}};
  for (const auto& [name, bytes] : needed) {
    const WholeFile read = read_whole_file(fs, *name, kAnySize, *bytes);
    if (read != WholeFile::kRead) {
      error = whole_file_fault(*name, read, kAnySize);
      return false;
    }
  }

  auto& d = project.description;
  d.hierarchy = whole_records<HierarchyRecord>(hierarchy_name, hierarchy, hierarchy_layout::kSize,
                                               decode_hierarchy_record, project.warnings);
  d.viewable_items = whole_records<ViewableRecord>(viewable_name, viewable, viewable_layout::kSize,
                                                   decode_viewable_record, project.warnings);
  // The length goes along because the file may hold fewer than 18 bytes, or none.
  d.settings = decode_settings(reinterpret_cast<const uint8_t*>(settings.data()), settings.size());
  if (settings.size() < settings_layout::kSize) {
    project.warnings.push_back(settings_name + ": " + std::to_string(settings.size()) +
                               " bytes instead of 18; the missing ones are shown as 0");
  } else if (settings.size() > settings_layout::kSize) {
    project.warnings.push_back(settings_name + ": " + std::to_string(settings.size()) +
                               " bytes instead of 18; those after the 18th are not shown");
  }

  std::string index;
  const WholeFile index_read = read_whole_file(fs, index_name, kAnySize, index);
  // A missing index is the one read fault let through; any other ends the load, though the three
  // files are decoded by now.
  if (index_read != WholeFile::kRead && index_read != WholeFile::kNotFound) {
    error = whole_file_fault(index_name, index_read, kAnySize);
    return false;
  }
  // A file of no bytes still counts as an index here.
  project.has_index = index_read == WholeFile::kRead;
  if (project.has_index && !read_index_listing(index, project.index)) {
    error = index_name + ": neither a binary nor a text index";
    return false;
  }
  return true;
}

}  // namespace qz::projectfile
