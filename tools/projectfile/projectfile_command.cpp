#include "tools/projectfile/projectfile_command.h"

#include <optional>

#include "common/project_files.h"
#include "tools/projectfile/application_build.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/description_writer.h"
#include "tools/projectfile/page_options.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/project_packer.h"

namespace qz::projectfile {
namespace {

constexpr const char* kHelp =
    "Usage: projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR]\n"
    "                         [--page FILE.json]\n"
    "       projectfile pack DESCRIPTION.json BASE\n"
    "       projectfile dump BASE\n"
    "       projectfile --help\n"
    "\n"
    "Reads and writes the input files of a project named by its base name BASE:\n"
    "the hierarchy file BASE.qzh, the viewable item file BASE.qzv and the settings\n"
    "file BASE.qzg.\n"
    "\n"
    "  build  makes the HTML application OUTDIR/index.html, one page that opens\n"
    "         from file:// with no network, from a description (an argument ending\n"
    "         in .json) or from the project BASE: packs or copies it into a staging\n"
    "         folder, runs indexer and generator (found beside projectfile; the\n"
    "         generator runs in the folder of the description or of BASE, where\n"
    "         icon, picture and document names are looked up), and adds the\n"
    "         pictures and document texts to the page. --templates DIR names the\n"
    "         template set (default: share/qz/templates/html beside the programs'\n"
    "         folder). OUTDIR is replaced whole, and only when every step worked;\n"
    "         it may not be the current folder nor hold the description\n"
    "  pack   checks the JSON project description and writes the three files; a\n"
    "         field that does not fit its record is reported with its item and\n"
    "         nothing is written\n"
    "  dump   prints the three files, and the index BASE.qze when there is one, as a\n"
    "         JSON project description that pack turns back into the same files\n"
    "\n"
    "Page options, in the description's \"page\" object or, for build BASE, in the\n"
    "JSON object of --page FILE.json: title (default: the file name of the\n"
    "description or of BASE), lang (the BCP 47 language of the records' texts,\n"
    "default en), idle_seconds (0, off, or 30 to 86400: after that long without a\n"
    "key, click or touch the page offers to go back to its start screen), touch\n"
    "(true: every button at least 44 x 44 pixels) and icon_labels (default true:\n"
    "picture buttons show their item's name). dump cannot show them: they are\n"
    "not in the project files.\n"
    "\n"
    "pack and build warn of what would break the application: an empty WBS code,\n"
    "two items with one code, an item whose parent code is absent, two items of\n"
    "one group with one hot key, icon, picture and document files that are not\n"
    "found. Settings left out take: screen_width_px 640, screen_height_px 480,\n"
    "column_gap_tenths 10, row_gap_tenths 10, viewable_picture_pages 0, colours\n"
    "1 to 6: 1 (blue screen), 15 (white text), 14 (yellow hot keys), 0 (black\n"
    "buttons), 11 (light cyan picture area), 4 (red next-page control).\n"
    "\n"
    "Text is shown in Unicode and stored in code page 437.\n"
    "Exit status: 0 done, 1 wrong command line, 2 bad data, a file that cannot be\n"
    "read or written, or a build step that failed.\n";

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

// What pack writes may not be what the author meant: a base name that already carries a
// project file's extension, or an index beside it that still indexes the previous hierarchy.
std::vector<std::string> base_warnings(const std::string& base, FileSystem& fs) {
  std::vector<std::string> warnings;
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  for (const std::string_view ext : {kHierarchyExt, kViewableExt, kSettingsExt, kIndexExt,
                                     kMainOutputExt, kSideFileExt, kReportExt}) {
    if (base.size() > ext.size() &&
        lower(base.substr(base.size() - ext.size())) == lower(std::string(ext))) {
      warnings.push_back(base + ": BASE is a base name, without extension: this writes " +
                         project_file_name(base, kHierarchyExt) + ", " +
                         project_file_name(base, kViewableExt) + " and " +
                         project_file_name(base, kSettingsExt));
      break;
    }
  }
  const std::string index = project_file_name(base, kIndexExt);
  if (fs.exists(index)) {
    warnings.push_back(index + ": indexes the previous hierarchy: run indexer again");
  }
  return warnings;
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
  for (const auto& w : application_warnings(parsed.description, fs, "", "the current folder")) {
    err << "projectfile: warning: " << description_name << ": " << w << "\n";
  }
  for (const auto& w : base_warnings(base, fs)) err << "projectfile: warning: " << w << "\n";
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

// The page options of --page FILE.json; false (the faults said) when they cannot be used.
bool read_page_file(FileSystem& fs, const std::string& name, PageOptions& options,
                    std::ostream& err) {
  std::string text;
  if (!read_description(fs, name, text)) {
    err << "projectfile: build: can't open " << name << "\n";
    err.flush();
    return false;
  }
  std::vector<std::string> errors;
  parse_page_options(text, options, errors);
  for (const auto& e : errors) err << "projectfile: " << name << ": " << e << "\n";
  if (!errors.empty()) err << "projectfile: build: " << name << " holds no usable page options\n";
  err.flush();
  return errors.empty();
}

// build SOURCE OUTDIR [--templates DIR] [--page FILE.json]; the options may stand anywhere
// after the command.
int build(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
          ProgramRunner* runner, std::ostream& out, std::ostream& err) {
  BuildRequest request;
  std::vector<std::string> operands;
  bool templates_given = false;
  std::optional<std::string> page_file;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--page" || a.rfind("--page=", 0) == 0) {
      if (page_file) return usage_error(err, "--page given twice");
      if (a == "--page") {
        if (++i == args.size()) return usage_error(err, "--page needs FILE.json");
        page_file = args[i];
      } else {
        page_file = a.substr(7);
      }
      if (page_file->empty()) return usage_error(err, "--page needs FILE.json");
    } else if (a == "--templates" || a.rfind("--templates=", 0) == 0) {
      if (templates_given) return usage_error(err, "--templates given twice");
      templates_given = true;
      if (a == "--templates") {
        if (++i == args.size()) return usage_error(err, "--templates needs DIR");
        request.templates = args[i];
      } else {
        request.templates = a.substr(12);
      }
      if (request.templates.empty()) return usage_error(err, "--templates needs DIR");
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error(err, "unknown option '" + a + "'");
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) {
    return usage_error(err, "build needs DESCRIPTION.json or BASE, and OUTDIR");
  }
  request.source = operands[0];
  request.outdir = operands[1];
  if (page_file && request.source.size() >= 5 &&
      request.source.compare(request.source.size() - 5, 5, ".json") == 0) {
    return usage_error(err,
                       "--page is for build BASE; a description holds its page options in its "
                       "\"page\" object");
  }
  if (page_file) {
    PageOptions options;
    if (!read_page_file(fs, *page_file, options, err)) return kStatusBadData;
    request.page = std::move(options);
  }
  if (!runner) return data_error(err, "build: programs cannot be run here");
  request.program_folder = own_program_folder();
  if (request.program_folder.empty()) {
    return data_error(err, "build: the folder of projectfile cannot be told");
  }
  return build_application(request, fs, replacer, *runner, out, err);
}

}  // namespace

int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err, ProgramRunner* runner) {
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      out << kHelp;
      out.flush();
      if (!out) return data_error(err, "error writing standard output");
      return kStatusDone;
    }
  }
  if (!args.empty() && args[0] == "build") return build(args, fs, replacer, runner, out, err);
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
