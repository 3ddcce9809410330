#include "tools/projectfile/application_build.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/dos_name.h"
#include "common/process_number_name.h"
#include "common/project_files.h"
#include "common/signal_cleanup.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/cp437.h"
#include "tools/projectfile/data_file.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/page_finish.h"
#include "tools/projectfile/page_resources.h"
#include "tools/projectfile/picture_cache.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/project_packer.h"
#include "tools/projectfile/whole_file.h"

namespace qz::projectfile {
namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kPageName = "index.html";
constexpr std::string_view kPlainTextTag = "<plaintext";

// True when `inner` is `outer` or lies inside it.
bool within(const stdfs::path& inner, const stdfs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool is_description_name(const std::string& name) {
  static constexpr std::string_view kJson = ".json";
  if (name.size() < kJson.size()) return false;
  for (size_t i = 0; i < kJson.size(); ++i) {
    const char c = name[name.size() - kJson.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != kJson[i]) return false;
  }
  return true;
}

std::string file_url(const std::string& path) {
  // What may stand in a path of a URL as it is; every other byte (a blank, '#', '?', '%',
  // anything not ASCII) is written as %XX, so that the URL names this file and no other.
  static constexpr std::string_view kKept =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/!$&'()*+,;=:@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    if (kKept.find(c) != std::string_view::npos) {
      url += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      url += '%';
      url += kHex[b >> 4];
      url += kHex[b & 15];
    }
  }
  return url;
}

namespace {

// The last line of every page build writes. An existing OUTDIR/index.html is replaced only
// when it ends with it: any other file of that name is the user's. It is a comment to a
// browser, and in the data lines after "<plaintext hidden>" a line without "=", which the
// page's script skips.
constexpr std::string_view kPageMarker =
    "<!-- a page made by projectfile build, which replaces it at the next build -->\r\n";

// Thrown out of a long step when a signal came: the build ends without going on.
struct Interrupted {};

std::string quoted(const std::string& bytes) { return nlohmann::json(cp437_to_utf8(bytes)).dump(); }

// Whether the file at `path` (a link followed) is a regular file that ends with the marker of a
// page build made. Opening it never blocks, and only its last bytes are read.
bool is_page_build_made(FileSystem& fs, const std::string& path) {
  if (fs.standing(path, true) != Standing::kFile) return false;
  const auto file = fs.open_read_at(path);
  if (!file || file->size() < kPageMarker.size()) return false;
  std::string tail(kPageMarker.size(), '\0');
  return file->seek(file->size() - tail.size()) &&
         read_up_to(*file, tail.data(), tail.size()) == tail.size() && tail == kPageMarker;
}

// The folder for the staging folder: $TMPDIR when it names a folder whose path the generator
// can take (no backslash, which it reads as a separator), else /tmp.
std::string temporary_folder(FileSystem& fs) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/' && std::strchr(tmpdir, '\\') == nullptr &&
      fs.standing(tmpdir, true) == Standing::kFolder) {
    return tmpdir;
  }
  return "/tmp";
}

class Build {
 public:
  Build(const BuildRequest& request, FileSystem& fs, FileReplacer& replacer, ProgramRunner& runner,
        std::ostream& out, std::ostream& err)
      : request_(request), fs_(fs), replacer_(replacer), runner_(runner), out_(out), err_(err) {}
  // What the build made goes with it, also when an exception ends it.
  ~Build() { discard(); }
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  int run() {
    const int checked = check_command_line();
    if (checked != projectfile_exit::kDone) return checked;
    const BuildInterrupts interrupts;
    try {
      run_steps();
    } catch (const Interrupted&) {
      // the signal is looked at below
    }
    if (page_in_place_) {
      // The page stands: the build has worked, also when a signal came during the move or
      // since, which then ends it at once.
      if (BuildInterrupts::pending() != 0) return projectfile_exit::kDone;
      out_ << "The application is " << (stdfs::path(request_.outdir) / kPageName).string() << "\n"
           << "Open it in a browser: " << file_url((outdir_ / kPageName).string()) << "\n";
      out_.flush();
      return projectfile_exit::kDone;
    }
    discard();
    // Ended from outside: projectfile ends too, by that signal.
    if (BuildInterrupts::pending() != 0) BuildInterrupts::end_by(BuildInterrupts::pending());
    err_ << "projectfile: build: " << request_.outdir << " is left as it was\n";
    err_.flush();
    return projectfile_exit::kBadData;
  }

 private:
  int refuse(const std::string& message) {
    err_ << "projectfile: build: " << message << "\n";
    err_.flush();
    return projectfile_exit::kUsage;
  }

  bool fail(const std::string& message) {
    err_ << "projectfile: build: " << message << "\n";
    err_.flush();
    return false;
  }

  void step(const std::string& what) {
    out_ << what << "\n";
    out_.flush();
  }

  bool go_on() const { return BuildInterrupts::pending() == 0; }

  // Each step, until one fails; a signal caught during a step stops the build before the next.
  void run_steps() {
    (void)(make_staging_folder() && stage() && go_on() && check_items() && check_fields() &&
           check_files_inside() && go_on() && index() && go_on() && generate() && go_on() &&
           write_page() && go_on() && put_in_place());
  }

  int check_command_line() {
    // The name as given: a description reached through a link keeps its own name, and its
    // folder is the one the name lies in, not the link's target's.
    const stdfs::path given(request_.source);
    from_description_ = is_description_name(request_.source);
    run_folder_ = fs_.full_path(given.has_parent_path() ? given.parent_path().string() : ".");
    base_name_ = given.filename().string();
    if (from_description_) base_name_.resize(base_name_.size() - 5);
    // The staging folder's project takes the source's name, so the generator's messages and
    // report name it as the author knows it; a backslash would be read as a separator.
    for (char& c : base_name_) {
      if (c == '\\') c = '_';
    }
    if (base_name_.empty()) base_name_ = "project";

    templates_ = request_.templates.empty() ? default_template_folder(request_.program_folder)
                                            : request_.templates;
    if (templates_.find('\\') != std::string::npos) {
      return refuse("the template folder " + templates_ +
                    " holds a backslash, which the generator reads as a folder separator");
    }
    templates_ = fs_.full_path(templates_);
    if (templates_.find('\\') != std::string::npos) {
      return refuse("the template folder " + templates_ + " holds a backslash");
    }

    if (request_.outdir.empty()) return refuse("OUTDIR is empty");
    outdir_ = fs_.full_path(request_.outdir);
    const stdfs::path cwd = fs_.full_path(".");
    if (outdir_ == cwd) {
      return refuse("OUTDIR " + request_.outdir +
                    " is the current folder; name a folder of its own");
    }
    if (outdir_ == run_folder_) {
      return refuse("OUTDIR " + request_.outdir + " is the folder of " + request_.source +
                    "; name a folder of its own");
    }
    if (within(outdir_, stdfs::path(templates_))) {
      return refuse("OUTDIR " + request_.outdir + " lies in the template folder " + templates_ +
                    "; name a folder of its own");
    }
    const Standing outdir = fs_.standing(outdir_, true);
    if (outdir != Standing::kNothing) {
      if (outdir != Standing::kFolder) {
        return refuse("OUTDIR " + request_.outdir + " is not a folder");
      }
      const std::string refusal = page_refusal();
      if (!refusal.empty()) return refuse(refusal);
    } else if (fs_.standing(outdir_) != Standing::kNothing) {
      return refuse("OUTDIR " + request_.outdir + " is a link that leads to no folder");
    }
    indexer_ = request_.program_folder + "/indexer";
    generator_ = request_.program_folder + "/generator";
    for (const std::string* program : {&indexer_, &generator_}) {
      if (!runner_.can_run(*program)) {
        err_ << "projectfile: build: " << *program << " is missing beside projectfile\n";
        err_.flush();
        return projectfile_exit::kBadData;
      }
    }
    return projectfile_exit::kDone;
  }

  std::string page_path() const { return (outdir_ / kPageName).string(); }

  // Why OUTDIR/index.html may not be replaced, or "" when it is absent or a page build made.
  std::string page_refusal() const {
    const std::string page = page_path();
    const std::string named = "OUTDIR " + request_.outdir + " holds " + std::string(kPageName);
    switch (fs_.standing(page)) {
      case Standing::kNothing:
        return "";
      case Standing::kFile:
      case Standing::kLink:
        if (is_page_build_made(fs_, page)) return "";
        return named + ", which build did not make; move it away or name another OUTDIR";
      case Standing::kFolder:
        return named + ", which is a folder; move it away or name another OUTDIR";
      case Standing::kOther:
        break;
    }
    return named + ", which is not a file; move it away or name another OUTDIR";
  }

  // The folder the project is packed, indexed and generated in, a folder of its own in the
  // temporary folder.
  bool make_staging_folder() {
    const std::string parent = temporary_folder(fs_);
    const std::string made = fs_.make_temporary_folder(parent, "qz-build-");
    if (made.empty()) return fail("can't create a staging folder in " + parent);
    staging_ = made;
    staged_base_ = (staging_ / base_name_).string();
    return true;
  }

  void remove_staging_folder() {
    if (!staging_.empty()) fs_.remove_tree(staging_);
    staging_.clear();
  }

  // Removes what a build that did not put its page in place made: the staging folder, the
  // page under its temporary name, OUTDIR when the build made it.
  void discard() {
    remove_staging_folder();
    if (!temporary_page_.empty()) fs_.remove_file(temporary_page_);
    temporary_page_.clear();
    if (made_outdir_ && !page_in_place_) fs_.remove_folder(outdir_);
    made_outdir_ = false;
  }

  // A warning, or with --strict a fault that ends the build once every one is told.
  void warn(const std::string& message) {
    err_ << "projectfile: warning: " << request_.source << ": " << message << "\n";
    warned_ = true;
  }

  void show_warnings(const std::vector<std::string>& warnings) {
    for (const auto& w : warnings) warn(w);
    err_.flush();
  }

  bool strict_stop() {
    if (!request_.strict || !warned_) return true;
    return fail("--strict: a warning ends the build");
  }

  bool stage() {
    if (from_description_) {
      step("Packing " + request_.source);
      std::string text;
      const WholeFile read = read_whole_file(fs_, request_.source, kMaxDescriptionBytes, text);
      if (read != WholeFile::kRead) {
        return fail("pack: " + whole_file_fault(request_.source, read, kMaxDescriptionBytes));
      }
      ParsedDescription parsed = parse_description(text);
      if (!parsed.errors.empty()) {
        for (size_t i = 0; i < parsed.errors.size(); ++i) {
          err_ << located_error(request_.source, parsed, i) << "\n";
        }
        return fail("pack: " + request_.source + " is not a usable description");
      }
      show_warnings(parsed.warnings);
      project_ = std::move(parsed.description);
      page_options_ = std::move(parsed.page);
      if (!strict_stop()) return false;
      std::string error;
      if (!pack_project(project_, staged_base_, fs_, replacer_, error)) {
        return fail("pack: " + error);
      }
    } else {
      step("Copying the project " + request_.source);
      for (const std::string_view ext : {kHierarchyExt, kViewableExt, kSettingsExt}) {
        const std::string from = project_file_name(request_.source, ext);
        std::string bytes;
        const WholeFile read = read_whole_file(fs_, from, kAnySize, bytes);
        if (read != WholeFile::kRead) return fail(whole_file_fault(from, read, kAnySize));
        const std::string to = project_file_name(staged_base_, ext);
        auto copy = fs_.create_new(to);
        if (!copy) return fail("can't create " + to);
        const bool ok = copy->write(bytes.data(), bytes.size());
        if (!copy->close() || !ok) return fail("error writing " + to);
      }
      LoadedProject loaded;
      std::string error;
      if (!load_project(fs_, staged_base_, loaded, error)) return fail(error);
      show_warnings(loaded.warnings);
      project_ = std::move(loaded.description);
      page_options_ = request_.page.value_or(PageOptions{});
    }
    if (!page_options_.title) page_options_.title = default_page_title(request_.source);
    show_warnings(
        application_warnings(project_, fs_, run_folder_.string(),
                             "the folder the generator runs in (" + run_folder_.string() + ")"));
    return strict_stop();
  }

  // A hierarchy without an item that is not deleted gives an empty index, and no screen.
  bool check_items() {
    for (const HierarchyRecord& r : project_.hierarchy) {
      if (!is_deleted(r)) return true;
    }
    return fail(request_.source +
                " has no item in its hierarchy (none that is not deleted): there is nothing to "
                "build");
  }

  // Text fields with line ends would give the page lines it cannot tell from its own.
  bool check_fields() {
    const std::vector<std::string> faults = line_end_faults(project_);
    if (faults.empty()) return true;
    for (const auto& f : faults) err_ << "projectfile: " << request_.source << ": " << f << "\n";
    return fail(request_.source + " has text that the page cannot carry");
  }

  // Where a name of the records leads, when it leads to a file outside the folder of the
  // description (or of BASE); empty when it leads inside, or to nothing.
  // The folder is resolved once, before the first check: a folder that came to lead elsewhere
  // later makes every name in it lead outside.
  std::string outside_path(const std::string& name) const {
    const std::string real = fs_.resolved_path(name_from_folder(run_folder_.string(), name));
    if (real.empty()) return "";
    if (!resolved_run_folder_.empty() && within(real, resolved_run_folder_)) return "";
    return real;
  }

  // The page carries copies of the pictures and documents it shows: only files of the project's
  // own folder, unless the author allows others, so that a description from someone else
  // cannot make the page carry the builder's files to whoever opens it.
  bool check_files_inside() {
    if (request_.allow_outside) return true;
    resolved_run_folder_ = fs_.resolved_path(run_folder_);
    bool inside = true;
    for (const ShownFile& f : shown_files(project_)) {
      const std::string outside = outside_path(f.name);
      if (outside.empty()) continue;
      err_ << "projectfile: " << request_.source << ": " << f.where << ": " << f.field << ": "
           << quoted(f.name) << " leads to " << outside << ", outside the folder of "
           << request_.source << " (" << run_folder_.string() << ")\n";
      inside = false;
    }
    if (inside) return true;
    return fail("the page would carry files from outside " + run_folder_.string() +
                "; move them into it, or give --allow-outside");
  }

  bool run_step(const std::string& name, const std::string& program,
                const std::vector<std::string>& argv, const std::string& folder) {
    const ProgramRun r = runner_.run(program, argv, folder);
    if (r.started && r.signal == 0 && r.status == 0) return true;
    if (BuildInterrupts::pending() != 0) return false;  // ended from outside, with the program
    std::ostringstream why;
    if (!r.started) {
      why << "the " << name << " could not be started (" << program << ")";
    } else if (r.signal != 0) {
      why << "the " << name << " was ended by signal " << r.signal;
    } else {
      why << "the " << name << " ended with status " << r.status;
    }
    err_ << "projectfile: build: " << why.str() << (r.output.empty() ? "" : "; it said:") << "\n";
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) err_ << "  " << line << "\n";
    }
    err_.flush();
    return false;
  }

  bool index() {
    step("Indexing with " + indexer_);
    return run_step("indexer", indexer_, {indexer_, base_name_}, staging_.string());
  }

  bool generate() {
    step("Generating with " + generator_ + " and the templates of " + templates_);
    const std::string argv0 = templates_ + "/generator";
    return run_step("generator", generator_, {argv0, staged_base_, "/SPAWNED"},
                    run_folder_.string());
  }

  // Reads a picture or document for the page; a signal that came ends the build here.
  DataFileResult read_shown_file(const std::string& name, size_t limit,
                                 std::vector<uint8_t>& bytes) const {
    if (BuildInterrupts::pending() != 0) throw Interrupted{};
    bytes.clear();
    // Looked at again as it is read: a name that has come to lead outside meanwhile is not read.
    if (!request_.allow_outside && !outside_path(name).empty()) return DataFileResult::kOutside;
    return read_data_file(fs_, name, limit, bytes);
  }

  bool write_page() {
    const std::string generated = project_file_name(staged_base_, kMainOutputExt);
    std::string page;
    const WholeFile read = read_whole_file(fs_, generated, kAnySize, page);
    if (read != WholeFile::kRead) return fail(whole_file_fault(generated, read, kAnySize));

    const std::unique_ptr<PictureCache> cache =
        request_.no_cache ? nullptr : PictureCache::from_environment();
    PageResources resources =
        page_resources(project_, run_folder_.string(),
                       [this](const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
                         return read_shown_file(name, limit, bytes);
                       },
                       {cache.get()});
    // The cache's faults cost time only: warned of, never a fault of the build.
    for (const auto& note : resources.cache_notes) err_ << "projectfile: warning: " << note << "\n";
    for (const auto& note : resources.notes) warn(note + "; the page shows its name instead");
    err_.flush();
    if (!strict_stop()) return false;
    FinishedPage finished;
    if (page.find(kPlainTextTag) == std::string::npos) {
      // Lines added to a page that is not read as plain text from there on might become
      // markup: a template set without that tag gets its page as generated.
      step("The page has no <plaintext> tag: pictures and documents are not added");
      finished.head = std::move(page);
    } else {
      const auto count = [](size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
      };
      step("Adding " + count(resources.pictures, "picture") + " and " +
           count(resources.documents, "document"));
      finished = finish_page_pieces(std::move(page), std::move(resources.lines), page_options_);
    }
    if (!finished.ends_line()) finished.tail += "\r\n";
    finished.tail += kPageMarker;
    remove_staging_folder();
    return write_temporary_page(finished);
  }

  // The finished page, under a temporary name inside OUTDIR (made when it does not exist).
  bool write_temporary_page(const FinishedPage& page) {
    if (fs_.standing(outdir_, true) == Standing::kNothing) {
      std::string why;
      if (!fs_.make_folder(outdir_, why)) {
        return fail("can't create OUTDIR " + request_.outdir + ": " + why);
      }
      made_outdir_ = true;
    }
    // index.html~NNNNNN, named after the process as the programs name their temporary files,
    // created exclusively: never over a file or link that stands there. The page takes the
    // permission bits of the page it replaces, or those of a new file.
    std::unique_ptr<WriteFile> file;
    const long pid = static_cast<long>(::getpid());
    for (int i = -1; i < 26 && !file; ++i) {
      const std::string name =
          page_path() + "~" + process_number_tag(pid, i < 0 ? '\0' : static_cast<char>('a' + i));
      file = fs_.create_new_file(name, page_path());
      if (file) temporary_page_ = name;
      if (!file && fs_.standing(name) == Standing::kNothing) break;  // not taken: it fails
    }
    if (!file) return fail("can't create a file in " + request_.outdir);
    std::vector<std::string_view> pieces{page.head};
    pieces.insert(pieces.end(), page.lines.begin(), page.lines.end());
    pieces.push_back(page.tail);
    const bool written = file->write_pieces(pieces.data(), pieces.size());
    if (!file->close() || !written) return fail("error writing " + temporary_page_);
    return true;
  }

  // Moves the page onto OUTDIR/index.html; what stands there is replaced only when it is a
  // page build made, looked at once more right before the move. Once the page stands, the build
  // has worked: a signal from then on ends projectfile at once with status 0.
  bool put_in_place() {
    if (!move_page()) return false;
    page_in_place_ = true;
    temporary_page_.clear();
    if (request_.marks_success) mark_run_succeeded();
    return true;
  }

  bool move_page() {
    const std::string page = page_path();
    const std::string refusal = page_refusal();
    if (!refusal.empty()) return fail(refusal);
    const bool replaces = fs_.standing(page) != Standing::kNothing;
    const std::string& moved = temporary_page_;
    std::string why;
    // A plain move over whatever stands at the page, for a system that knows neither form.
    const auto plain_move = [&] {
      return fs_.move(moved, page, MoveForm::kReplacing, why) == Moved::kMoved || move_failed(why);
    };
    if (!replaces) {
      // Never over a file that came meanwhile.
      const Moved m = fs_.move(moved, page, MoveForm::kNoReplace, why);
      if (m == Moved::kMoved) return true;
      if (m == Moved::kTaken) return fail(page_refusal_or_taken());
      return plain_move();
    }
    // A file system without exchange: a plain move over the page looked at above.
    if (fs_.move(moved, page, MoveForm::kExchange, why) != Moved::kMoved) return plain_move();
    // The old page now stands under the temporary name: it goes when it is still a page build
    // made, else it is put back.
    if (is_page_build_made(fs_, moved)) {
      fs_.remove_file(moved);
      return true;
    }
    if (fs_.move(moved, page, MoveForm::kExchange, why) == Moved::kMoved) {
      return fail(page_refusal_or_taken());
    }
    // It cannot be put back: it is kept, whole, under the temporary name, and named.
    err_ << "projectfile: build: the file that stood at " << page << " is now " << moved << "\n";
    err_.flush();
    temporary_page_.clear();
    return true;
  }

  std::string page_refusal_or_taken() const {
    const std::string refusal = page_refusal();
    if (!refusal.empty()) return refusal;
    return "OUTDIR " + request_.outdir + " now holds " + std::string(kPageName) +
           ", which build did not make";
  }

  bool move_failed(const std::string& why) {
    return fail("can't put the page in place of " + page_path() + ": " + why);
  }

  // Constant after construction.
  const BuildRequest& request_;
  FileSystem& fs_;
  FileReplacer& replacer_;
  ProgramRunner& runner_;
  std::ostream& out_;
  std::ostream& err_;

  // Set by check_command_line.
  bool from_description_ = false;
  stdfs::path run_folder_, outdir_;
  std::string base_name_, templates_, indexer_, generator_;

  // Set as the build goes.
  stdfs::path staging_;
  std::string staged_base_;
  ProjectDescription project_;
  bool warned_ = false;
  std::string resolved_run_folder_;  // run_folder_ with its links resolved, for the checks
  std::string temporary_page_;       // the finished page before its move; removed if not moved
  bool made_outdir_ = false;         // OUTDIR did not exist: removed again when no page comes
  bool page_in_place_ = false;       // the moment the build has worked
  PageOptions page_options_;         // the description's, or those of --page
};

}  // namespace

std::string default_template_folder(const std::string& program_folder) {
  return program_folder + "/" QZ_TEMPLATES_FROM_BINDIR;
}

int build_application(const BuildRequest& request, FileSystem& fs, FileReplacer& replacer,
                      ProgramRunner& runner, std::ostream& out, std::ostream& err) {
  return Build(request, fs, replacer, runner, out, err).run();
}

}  // namespace qz::projectfile
