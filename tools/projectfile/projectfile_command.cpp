/*
 * Turns the words of a command line into one run of a command and an exit status. run_projectfile
 * looks for help and version first, then hands the words to the command, which reads its own
 * options and operands. build and serve gather them into a request and pass it on; pack and dump
 * do their work here with the parser, loader and packer. Messages go to err and results to out,
 * and functions report a fault by returning the value of usage_error or data_error.
 */
#include "tools/projectfile/projectfile_command.h"

#include <cstdlib>
#include <optional>

#include "common/project_files.h"
#include "tools/projectfile/application_build.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/description_schema.h"
#include "tools/projectfile/description_writer.h"
#include "tools/projectfile/folder_import.h"
#include "tools/projectfile/page_options.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/project_packer.h"
#include "tools/projectfile/serve_command.h"
#include "tools/projectfile/starter_project.h"
#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {
namespace {

// Defaults, limits and option names stand here as plain text and are not taken from the constants
// and parsers that apply them, so a change to one of those has to be repeated here.
constexpr const char* kHelp =
    "Usage: projectfile build DESCRIPTION.json|BASE OUTDIR [--templates DIR]\n"
    "                         [--page FILE.json] [--strict] [--allow-outside]\n"
    "                         [--no-cache]\n"
    "       projectfile serve DESCRIPTION.json|BASE [--port N] [--host ADDR]\n"
    "                         [--templates DIR] [--page FILE.json] [--strict]\n"
    "                         [--allow-outside] [--no-cache]\n"
    "       projectfile pack [--strict] DESCRIPTION.json BASE\n"
    "       projectfile dump BASE\n"
    "       projectfile new DIR\n"
    "       projectfile import FOLDER DESCRIPTION.json [--force] [--icon-size WxH]\n"
    "       projectfile schema\n"
    "       projectfile --help\n"
    "       projectfile --version\n"
    "\n"
    "Reads and writes the input files of a project named by its base name BASE:\n"
    "the hierarchy file BASE.qzh, the viewable item file BASE.qzv and the settings\n"
    "file BASE.qzg.\n"
    "\n"
    "  build  makes the HTML application OUTDIR/index.html, one page that opens\n"
    "         from file:// with no network, from a description (an argument ending\n"
    "         in .json) or from the project BASE: packs or copies it into a staging\n"
    "         folder in the temporary folder, runs indexer and generator (found\n"
    "         beside projectfile; the generator runs in the folder of the\n"
    "         description or of BASE, where icon, picture and document names are\n"
    "         looked up), and adds the pictures and document texts to the page.\n"
    "         --templates DIR names the template set (default:\n"
    "         share/qz/templates/html beside the programs' folder). Only\n"
    "         OUTDIR/index.html is written (OUTDIR is made when missing), and only\n"
    "         when every step worked; an index.html that build did not make is\n"
    "         never replaced. The page carries only files from the folder of the\n"
    "         description or of BASE, unless --allow-outside is given; text\n"
    "         fields with line ends are refused. Encoded pictures are kept in\n"
    "         $XDG_CACHE_HOME/qz (~/.cache/qz), up to $QZ_CACHE_MIB MiB (256);\n"
    "         --no-cache encodes every picture anew and keeps none\n"
    "  serve  a live preview: builds as build does into a private folder, serves\n"
    "         the page on http://127.0.0.1:8000/ (--port N, 0 for a free port;\n"
    "         --host ADDR to be seen on the network), and rebuilds within a second\n"
    "         of a change to the description or a file it names; the open page\n"
    "         follows by itself. A rebuild that fails keeps the last good page and\n"
    "         shows its messages\n"
    "  pack   checks the JSON project description and writes the three files; a\n"
    "         field that does not fit its record is reported with its item and\n"
    "         nothing is written\n"
    "  dump   prints the three files, and the index BASE.qze when there is one, as a\n"
    "         JSON project description that pack turns back into the same files\n"
    "  new    makes a starter project in DIR, a new or empty folder: DIR/NAME.json\n"
    "         (NAME is the folder's name) with its pictures, icons and document in\n"
    "         pictures/, icons/ and documents/ beside it; it builds as it is\n"
    "  import makes DESCRIPTION.json from the folder tree FOLDER: folders become\n"
    "         groups and files items, in name order (\"01 Birds\" comes first and\n"
    "         shows as \"Birds\"); pictures (.pcx, .png, .jpg) are written as PCX,\n"
    "         scaled down to the screen, to pictures/ beside it, with icons of\n"
    "         --icon-size (128x96) in icons/, and documents (.txt, .md) to\n"
    "         documents/. FOLDER is never written; DESCRIPTION.json and those\n"
    "         folders are replaced only with --force\n"
    "  schema prints the JSON Schema of descriptions, for editors (installed as\n"
    "         share/qz/description.schema.json)\n"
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
    "found, text fields with line ends (which build refuses). With --strict a\n"
    "warning fails them and nothing is written. Settings left out take:\n"
    "screen_width_px 640, screen_height_px 480, column_gap_tenths 10,\n"
    "row_gap_tenths 10, viewable_picture_pages 0, colours 1 to 6: 1 (blue screen),\n"
    "15 (white text), 14 (yellow hot keys), 0 (black buttons), 11 (light cyan\n"
    "picture area), 4 (red next-page control).\n"
    "\n"
    "Descriptions and project files are read only from regular files; a\n"
    "description is at most 64 MiB. Text is shown in Unicode and stored in code\n"
    "page 437.\n"
    "Exit status: 0 done, 1 wrong command line, 2 bad data, a file that cannot be\n"
    "read or written, or a build step that failed. -- ends the options: the\n"
    "words after it are names, also when they begin with '-'.\n";

// QZ_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
constexpr const char* kVersion = "projectfile (qz) " QZ_VERSION "\n";

// Returns the status, so that a caller can write the message and leave in one statement. This one
// is for a command line that cannot be understood; data_error is for one that was understood but
// could not be carried out.
int usage_error(std::ostream& err, const std::string& message) {
  err << "projectfile: " << message << "\n"
      << "Try 'projectfile --help' for more information.\n";
  err.flush();
  return projectfile_exit::kUsage;
}

int data_error(std::ostream& err, const std::string& message) {
  err << "projectfile: " << message << "\n";
  err.flush();
  return projectfile_exit::kBadData;
}

// What pack writes may not be what the author meant: a base name that already carries a
// project file's extension, or an index beside it that still indexes the previous hierarchy.
std::vector<std::string> base_warnings(const std::string& base, FileSystem& fs) {
  std::vector<std::string> warnings;
  // Changes A to Z alone, whatever the locale, so that "P.QZH" is recognised as well as "p.qzh".
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  for (const std::string_view ext : {kHierarchyExt, kViewableExt, kSettingsExt, kIndexExt,
                                     kMainOutputExt, kSideFileExt, kReportExt}) {
    // The base must be longer than the extension: this keeps the start of substr from going below
    // zero, and a base that is nothing but ".qzh" brings no warning.
    if (base.size() > ext.size() &&
        lower(base.substr(base.size() - ext.size())) == lower(std::string(ext))) {
      warnings.push_back(base + ": BASE is a base name, without extension: this writes " +
                         project_file_name(base, kHierarchyExt) + ", " +
                         project_file_name(base, kViewableExt) + " and " +
                         project_file_name(base, kSettingsExt));
      // One warning says enough, so the search ends at the first extension that fits.
      break;
    }
  }
  const std::string index = project_file_name(base, kIndexExt);
  // Existence alone is looked at; the index is not opened or compared, so the warning also comes
  // when the hierarchy has not changed.
  if (fs.exists(index)) {
    warnings.push_back(index + ": indexes the previous hierarchy: run indexer again");
  }
  return warnings;
}

// Works in the order read, parse, warn, write. Every check comes before pack_project, so a
// description that is refused leaves no trace on the disk, not even a temporary file.
int pack(const std::string& description_name, const std::string& base, bool strict, FileSystem& fs,
         FileReplacer& replacer, std::ostream& err) {
  std::string text;
  const WholeFile read = read_whole_file(fs, description_name, kMaxDescriptionBytes, text);
  if (read != WholeFile::kRead) {
    return data_error(err, whole_file_fault(description_name, read, kMaxDescriptionBytes));
  }
  const ParsedDescription parsed = parse_description(text);
  if (!parsed.errors.empty()) {
    // All errors are listed and not just the first, so that the author can mend them in one go.
    for (size_t i = 0; i < parsed.errors.size(); ++i) {
      err << located_error(description_name, parsed, i) << "\n";
    }
    err.flush();
    return projectfile_exit::kBadData;
  }
  std::vector<std::string> warnings = parsed.warnings;
  // Names are looked up from the folder of the description, as build and the generator it
  // runs look them up.
  const size_t slash = description_name.find_last_of('/');
  // The slash stays on the folder: "work/p.json" gives "work/", and "p.json" gives the empty
  // string, meaning names are taken as they stand.
  const std::string folder =
      slash == std::string::npos ? "" : description_name.substr(0, slash + 1);
  for (auto& w :
       application_warnings(parsed.description, fs, folder, "the folder of " + description_name)) {
    warnings.push_back(std::move(w));
  }
  // The files keep such text, so that dump and pack give back what they were given; only a
  // page cannot carry it.
  for (const auto& f : line_end_faults(parsed.description)) {
    // A warning for pack, though an error for build, hence the words added to it.
    warnings.push_back(f + "; build refuses it");
  }
  for (const auto& w : warnings) {
    err << "projectfile: warning: " << description_name << ": " << w << "\n";
  }
  // Kept apart from the others because these name the base or the index file themselves and must
  // not carry the description's name in front.
  const std::vector<std::string> on_base = base_warnings(base, fs);
  for (const auto& w : on_base) err << "projectfile: warning: " << w << "\n";
  err.flush();
  // Comes after the printing, so that with --strict the user still sees every warning that stopped
  // the pack.
  if (strict && !(warnings.empty() && on_base.empty())) {
    return data_error(err, "pack: --strict: a warning ends the pack; nothing is written");
  }
  std::string error;
  // The last move of the three files is the moment the command has succeeded.
  if (!pack_project(parsed.description, base, fs, replacer, error, PackEnd::kSuccess)) {
    return data_error(err, error);
  }
  // Nothing that could fail may be put between the final move and this return: from that move on,
  // a signal ends the program with status 0.
  return projectfile_exit::kDone;
}

// Standard output carries nothing but the JSON, so it can be redirected into a file and packed
// again; warnings about bytes that are not shown go to err.
int dump(const std::string& base, FileSystem& fs, std::ostream& out, std::ostream& err) {
  LoadedProject project;
  std::string error;
  if (!load_project(fs, base, project, error)) return data_error(err, error);
  for (const auto& w : project.warnings) err << "projectfile: warning: " << w << "\n";
  err.flush();
  // The pointer tells whether there is an index file, not whether it has entries: an empty index
  // file is still passed on.
  out << write_description(project.description, project.has_index ? &project.index : nullptr);
  out.flush();
  // Asked after the flush, because a full disk or a closed pipe may show up only when the buffered
  // text is really written.
  if (!out) return data_error(err, "error writing standard output");
  return projectfile_exit::kDone;
}

// The page options of --page FILE.json; false (the faults said) when they cannot be used.
bool read_page_file(FileSystem& fs, const std::string& name, PageOptions& options,
                    std::ostream& err) {
  std::string text;
  const WholeFile read = read_whole_file(fs, name, kMaxDescriptionBytes, text);
  if (read != WholeFile::kRead) {
    err << "projectfile: build: " << whole_file_fault(name, read, kMaxDescriptionBytes) << "\n";
    err.flush();
    return false;
  }
  // A file with any fault is refused as a whole, after all its faults are printed; the caller must
  // not use the options then.
  std::vector<std::string> errors;
  parse_page_options(text, options, errors);
  for (const auto& e : errors) err << "projectfile: " << name << ": " << e << "\n";
  if (!errors.empty()) err << "projectfile: build: " << name << " holds no usable page options\n";
  err.flush();
  return errors.empty();
}

// build SOURCE OUTDIR [--templates DIR] [--page FILE.json] [--strict] [--allow-outside]
// [--no-cache]; the options may stand anywhere after the command, up to "--".
int build(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
          ProgramRunner* runner, std::ostream& out, std::ostream& err) {
  BuildRequest request;
  std::vector<std::string> operands;
  bool templates_given = false;
  bool options_ended = false;
  std::optional<std::string> page_file;
  // args[0] is the command itself. Operands are gathered on the way and counted after the loop,
  // since options may stand before, between or after them.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // This test must stay first, or a name such as "-x" after "--" would be taken for an option.
    if (options_ended) {
      operands.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "--page" || a.rfind("--page=", 0) == 0) {
      // The optional doubles as the mark that the option was given.
      if (page_file) return usage_error(err, "--page given twice");
      if (a == "--page") {
        // The next word is taken as the value whatever it looks like, even "--" or another option.
        // When there is none, i reaches args.size() and args[i] must not be read.
        if (++i == args.size()) return usage_error(err, "--page needs FILE.json");
        page_file = args[i];
      } else {
        // 7 is the length of "--page=", so "--page=o.json" gives "o.json".
        page_file = a.substr(7);
      }
      // Catches both "--page=" and an empty word after --page.
      if (page_file->empty()) return usage_error(err, "--page needs FILE.json");
    } else if (a == "--templates" || a.rfind("--templates=", 0) == 0) {
      if (templates_given) return usage_error(err, "--templates given twice");
      // request.templates is a plain string and cannot tell "not given" by itself, so a flag keeps
      // track of it.
      templates_given = true;
      if (a == "--templates") {
        if (++i == args.size()) return usage_error(err, "--templates needs DIR");
        request.templates = args[i];
      } else {
        // 12 is the length of "--templates=".
        request.templates = a.substr(12);
      }
      if (request.templates.empty()) return usage_error(err, "--templates needs DIR");
    } else if (a == "--strict") {
      request.strict = true;
    } else if (a == "--allow-outside") {
      request.allow_outside = true;
    } else if (a == "--no-cache") {
      request.no_cache = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // Reached after all known options. A single "-" is not longer than one character and so
      // counts as an operand.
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
  // Decided from the name alone and before the page file is opened, so that this mistake ends with
  // status 1 even when the page file is unreadable.
  if (page_file && is_description_name(request.source)) {
    return usage_error(err,
                       "--page is for build BASE; a description holds its page options in its "
                       "\"page\" object");
  }
  if (page_file) {
    PageOptions options;
    if (!read_page_file(fs, *page_file, options, err)) return projectfile_exit::kBadData;
    request.page = std::move(options);
  }
  // Stands after the checks of the command line, so that a wrong one is reported as such even
  // where no programs can be run.
  if (!runner) return data_error(err, "build: programs cannot be run here");
  // indexer and generator are looked for beside this program, so without its folder there is
  // nothing to start.
  request.program_folder = own_program_folder();
  if (request.program_folder.empty()) {
    return data_error(err, "build: the folder of projectfile cannot be told");
  }
  return build_application(request, fs, replacer, *runner, out, err);
}

// serve SOURCE [--port N] [--host ADDR] [--templates DIR] [--page FILE.json] [--strict]
// [--allow-outside] [--no-cache]
int serve(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
          ProgramRunner* runner, const ServeEntry& serve_entry, std::ostream& out,
          std::ostream& err) {
  ServeRequest request;
  std::vector<std::string> operands;
  std::optional<std::string> page_file;
  bool options_ended = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Fetches the value of the option in `a`, as "--port 80" or "--port=80", and returns false
    // when it is absent or empty. It moves the loop's own i past a separate value, so it may be
    // called once for each option, and only after `is` has matched: the substr relies on the "="
    // being there. `a` goes on naming the option after the step.
    const auto value = [&](const char* option, std::string& into) {
      const std::string name = option;
      if (a == name) {
        if (++i == args.size()) return false;
        into = args[i];
      } else {
        into = a.substr(name.size() + 1);
      }
      return !into.empty();
    };
    // The "=" is part of the comparison, so "--portable" is not mistaken for --port and ends as an
    // unknown option.
    const auto is = [&a](const char* option) {
      const std::string name = option;
      return a == name || a.rfind(name + "=", 0) == 0;
    };
    if (options_ended) {
      operands.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (is("--port")) {
      std::string port;
      if (!value("--port", port)) return usage_error(err, "--port needs N");
      char* end = nullptr;
      // The value is not empty here, so a stop at the final NUL means the whole word was a number:
      // "80x" stops at the x and "abc" at its start, and both are refused. A number too large for
      // long comes back as the largest long, which the range test refuses. 0 is let through and
      // asks for a free port.
      const long n = std::strtol(port.c_str(), &end, 10);
      if (*end != '\0' || n < 0 || n > 65535) {
        return usage_error(err, "--port takes a number from 0 to 65535, not " + port);
      }
      request.port = static_cast<int>(n);
    } else if (is("--host")) {
      if (!value("--host", request.host)) return usage_error(err, "--host needs ADDR");
    } else if (is("--templates")) {
      if (!value("--templates", request.build.templates)) {
        return usage_error(err, "--templates needs DIR");
      }
    } else if (is("--page")) {
      if (page_file) return usage_error(err, "--page given twice");
      // Makes an empty string for `value` to fill, and also marks the option as given.
      page_file.emplace();
      if (!value("--page", *page_file)) return usage_error(err, "--page needs FILE.json");
    } else if (a == "--strict") {
      request.build.strict = true;
    } else if (a == "--allow-outside") {
      request.build.allow_outside = true;
    } else if (a == "--no-cache") {
      request.build.no_cache = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error(err, "unknown option '" + a + "'");
    } else {
      operands.push_back(a);
    }
  }
  // One operand where build takes two: the page goes to no folder of the user's, so there is no
  // OUTDIR.
  if (operands.size() != 1) return usage_error(err, "serve needs DESCRIPTION.json or BASE");
  request.build.source = operands[0];
  if (page_file && is_description_name(request.build.source)) {
    return usage_error(err,
                       "--page is for serve BASE; a description holds its page options in its "
                       "\"page\" object");
  }
  if (page_file) {
    PageOptions options;
    if (!read_page_file(fs, *page_file, options, err)) return projectfile_exit::kBadData;
    request.build.page = std::move(options);
  }
  // serve_entry is a callable that may be empty, and calling an empty one would throw; the runner
  // is handed on by reference and so must exist.
  if (!runner || !serve_entry) return data_error(err, "serve: programs cannot be run here");
  request.build.program_folder = own_program_folder();
  if (request.build.program_folder.empty()) {
    return data_error(err, "serve: the folder of projectfile cannot be told");
  }
  // The raw words go along with the request made from them.
  return serve_entry(args, request, fs, replacer, *runner, out, err);
}

}  // namespace

// The entry point that ties the commands together. Files, programs and the start of the preview
// all come in as parameters; runner may be null and serve_entry empty, which rules out build and
// serve but leaves the other commands working.
int run_projectfile(const std::vector<std::string>& args, FileSystem& fs, FileReplacer& replacer,
                    std::ostream& out, std::ostream& err, ProgramRunner* runner,
                    const ServeEntry& serve_entry) {
  // Runs over all words before any command sees them, so "build --help" prints the help instead of
  // complaining of missing operands. It does not know which options take values: "build --page
  // --help" prints the help too.
  for (const auto& a : args) {
    if (a == "--") break;  // what follows are names, whatever they look like
    if (a == "--help" || a == "-h" || a == "--version") {
      out << (a == "--version" ? kVersion : kHelp);
      out.flush();
      if (!out) return data_error(err, "error writing standard output");
      return projectfile_exit::kDone;
    }
  }
  // Commands with options of their own are recognised by the very first word and must be picked
  // out before the general loop further down, which refuses every option.
  if (!args.empty() && args[0] == "build") return build(args, fs, replacer, runner, out, err);
  if (!args.empty() && args[0] == "serve") {
    return serve(args, fs, replacer, runner, serve_entry, out, err);
  }
  if (!args.empty() && args[0] == "new") return run_new_command(args, fs, out, err);
  if (!args.empty() && args[0] == "import") return run_import_command(args, fs, out, err);
  if (!args.empty() && args[0] == "pack") {
    std::vector<std::string> operands;
    bool strict = false;
    bool options_ended = false;
    // The same rules as in build: options anywhere, "--" ends them, and what is left must be the
    // description and the base, in that order.
    for (size_t i = 1; i < args.size(); ++i) {
      if (options_ended) {
        operands.push_back(args[i]);
      } else if (args[i] == "--") {
        options_ended = true;
      } else if (args[i] == "--strict") {
        strict = true;
      } else if (args[i].size() > 1 && args[i][0] == '-') {
        return usage_error(err, "unknown option '" + args[i] + "'");
      } else {
        operands.push_back(args[i]);
      }
    }
    if (operands.size() != 2) return usage_error(err, "pack needs DESCRIPTION.json and BASE");
    return pack(operands[0], operands[1], strict, fs, replacer, err);
  }
  std::vector<std::string> words;
  // What gets here has no options left to take, so any word that looks like one is an error. The
  // first "--" is dropped, which makes "dump -- -x" read the project named "-x"; a second one is
  // kept as a name.
  bool options_ended = false;
  for (const auto& a : args) {
    if (!options_ended && a == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && a.size() > 1 && a[0] == '-') {
      return usage_error(err, "unknown option '" + a + "'");
    }
    words.push_back(a);
  }
  // Also the answer to a command line that holds nothing but "--".
  if (words.empty()) return usage_error(err, "no command given");
  const std::string& command = words[0];
  if (command == "dump") {
    if (words.size() != 2) return usage_error(err, "dump needs BASE");
    return dump(words[1], fs, out, err);
  }
  if (command == "schema") {
    // The count includes the command itself: 1 here means no operand, and 2 for dump means one.
    if (words.size() != 1) return usage_error(err, "schema takes no arguments");
    out << description_schema();
    out.flush();
    if (!out) return data_error(err, "error writing standard output");
    return projectfile_exit::kDone;
  }
  return usage_error(err, "unknown command '" + command + "'");
}

}  // namespace qz::projectfile
