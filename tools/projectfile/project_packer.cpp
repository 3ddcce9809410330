#include "tools/projectfile/project_packer.h"

#include <cstdint>
#include <vector>

#include "common/dos_name.h"
#include "common/project_files.h"
#include "common/signal_cleanup.h"

namespace qz::projectfile {
namespace {

constexpr int kMaxTemporaryTries = 1000;

struct OutputFile {
  std::string target;
  std::vector<uint8_t> bytes;
  std::string temporary;  // empty until created
  CleanupPath cleanup;    // a signal deletes the temporary file until it is moved or discarded
};

std::vector<uint8_t> hierarchy_bytes(const ProjectDescription& project) {
  std::vector<uint8_t> bytes(project.hierarchy.size() * hierarchy_layout::kSize);
  for (size_t i = 0; i < project.hierarchy.size(); ++i) {
    encode_hierarchy_record(project.hierarchy[i], bytes.data() + i * hierarchy_layout::kSize);
  }
  return bytes;
}

std::vector<uint8_t> viewable_bytes(const ProjectDescription& project) {
  std::vector<uint8_t> bytes(project.viewable_items.size() * viewable_layout::kSize);
  for (size_t i = 0; i < project.viewable_items.size(); ++i) {
    encode_viewable_record(project.viewable_items[i], bytes.data() + i * viewable_layout::kSize);
  }
  return bytes;
}

std::vector<uint8_t> settings_bytes(const ProjectDescription& project) {
  std::vector<uint8_t> bytes(settings_layout::kSize);
  encode_settings(project.settings, bytes.data());
  return bytes;
}

// Creates a new temporary file beside the target, deleted by a signal that ends the program
// from the moment it exists; nullptr when none can be made.
std::unique_ptr<WriteFile> create_temporary(FileSystem& fs, OutputFile& out) {
  for (int n = 1; n <= kMaxTemporaryTries; ++n) {
    const std::string name = fs.name_beside(out.target, ".part" + std::to_string(n));
    if (fs.exists(name)) continue;
    SignalsHeld held;
    auto file = fs.create_new(name);
    if (file) {
      out.temporary = name;
      out.cleanup = CleanupPath(dos_to_posix(name));
    }
    return file;
  }
  return nullptr;
}

bool write_temporary(FileSystem& fs, OutputFile& out, std::string& error) {
  auto file = create_temporary(fs, out);
  if (!file) {
    error = "can't create " + out.target;
    return false;
  }
  const bool written = file->write(out.bytes.data(), out.bytes.size());
  const bool closed = file->close();
  if (!written || !closed) {
    error = "error writing " + out.target;
    return false;
  }
  return true;
}

}  // namespace

bool pack_project(const ProjectDescription& project, const std::string& base, FileSystem& fs,
                  FileReplacer& replacer, std::string& error, PackEnd end) {
  std::vector<OutputFile> outputs;
  outputs.push_back({project_file_name(base, kHierarchyExt), hierarchy_bytes(project), {}, {}});
  outputs.push_back({project_file_name(base, kViewableExt), viewable_bytes(project), {}, {}});
  outputs.push_back({project_file_name(base, kSettingsExt), settings_bytes(project), {}, {}});

  const auto discard_all = [&] {
    SignalsHeld held;
    for (auto& out : outputs) {
      if (!out.temporary.empty()) replacer.discard(out.temporary);
      out.cleanup.release();
    }
  };
  for (auto& out : outputs) {
    if (!write_temporary(fs, out, error)) {
      discard_all();
      return false;
    }
  }
  std::vector<Replacement> replacements;
  for (const auto& out : outputs) replacements.push_back({out.temporary, out.target});
  std::string failed;
  // The moves are one step: a signal that comes meanwhile waits until every file is in place
  // (or every old one put back), so no mix of old and new files is ever left.
  SignalsHeld held;
  const auto move_all = [&] { return replacer.replace_all(replacements, failed); };
  if (!(end == PackEnd::kSuccess ? make_final_move(move_all) : move_all())) {
    discard_all();
    error = "can't create " + failed;
    return false;
  }
  for (auto& out : outputs) out.cleanup.release();
  return true;
}

}  // namespace qz::projectfile
