#include "tools/projectfile/projectfile_command.h"

#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/description_writer.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/project_packer.h"

namespace qz::projectfile {
namespace {

constexpr const char* kHelp =
    "Usage: projectfile pack DESCRIPTION.json BASE\n"
    "       projectfile dump BASE\n"
    "       projectfile --help\n"
    "\n"
    "Reads and writes the input files of a project named by its base name BASE:\n"
    "the hierarchy file BASE.qzh, the viewable item file BASE.qzv and the settings\n"
    "file BASE.qzg.\n"
    "\n"
    "  pack  checks the JSON project description and writes the three files; a field\n"
    "        that does not fit its record is reported with its item and nothing is\n"
    "        written\n"
    "  dump  prints the three files, and the index BASE.qze when there is one, as a\n"
    "        JSON project description that pack turns back into the same files\n"
    "\n"
    "Text is shown in Unicode and stored in code page 437.\n"
    "Exit status: 0 done, 1 wrong command line, 2 bad data or a file that cannot be\n"
    "read or written.\n";

int usage_error(std::ostream& err, const std::string& message) {
  err << "projectfile: " << message << "\n"
      << "Try 'projectfile --help' for more information.\n";
  err.flush();
  return kStatusUsage;
}

int data_error(std::ostream& err, const std::string& message) {
  err << "projectfile: " << message << "\n";
  err.flush();
  return kStatusBadData;
}

bool read_description(FileSystem& fs, const std::string& name, std::string& text) {
  auto file = fs.open_read(name);
  if (!file) return false;
  text.clear();
  char buf[1 << 14];
  for (;;) {
    const size_t got = file->read(buf, sizeof buf);
    if (got == 0) break;
    text.append(buf, got);
  }
  return true;
}

int pack(const std::string& description_name, const std::string& base, FileSystem& fs,
         FileReplacer& replacer, std::ostream& err) {
  std::string text;
  if (!read_description(fs, description_name, text)) {
    return data_error(err, "can't open " + description_name);
  }
  const ParsedDescription parsed = parse_description(text);
  if (!parsed.errors.empty()) {
    for (const auto& e : parsed.errors)
      err << "projectfile: " << description_name << ": " << e << "\n";
    err.flush();
    return kStatusBadData;
  }
  for (const auto& w : parsed.warnings) {
    err << "projectfile: warning: " << description_name << ": " << w << "\n";
  }
  err.flush();
  std::string error;
  if (!pack_project(parsed.description, base, fs, replacer, error)) return data_error(err, error);
  return kStatusDone;
}

int dump(const std::string& base, FileSystem& fs, std::ostream& out, std::ostream& err) {
  LoadedProject project;
  std::string error;
  if (!load_project(fs, base, project, error)) return data_error(err, error);
  for (const auto& w : project.warnings) err << "projectfile: warning: " << w << "\n";
  err.flush();
  out << write_description(project.description, project.has_index ? &project.index : nullptr);
  out.flush();
  if (!out) return data_error(err, "error writing standard output");
  return kStatusDone;
}

}  // namespace

int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      out << kHelp;
      out.flush();
      if (!out) return data_error(err, "error writing standard output");
      return kStatusDone;
    }
  }
  for (const auto& a : args) {
    if (a.size() > 1 && a[0] == '-') return usage_error(err, "unknown option '" + a + "'");
  }
  if (args.empty()) return usage_error(err, "no command given");
  const std::string& command = args[0];
  if (command == "pack") {
    if (args.size() != 3) return usage_error(err, "pack needs DESCRIPTION.json and BASE");
    return pack(args[1], args[2], fs, replacer, err);
  }
  if (command == "dump") {
    if (args.size() != 2) return usage_error(err, "dump needs BASE");
    return dump(args[1], fs, out, err);
  }
  return usage_error(err, "unknown command '" + command + "'");
}

}  // namespace qz::projectfile
