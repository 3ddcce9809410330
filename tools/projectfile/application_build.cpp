#include "tools/projectfile/application_build.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/dos_name.h"
#include "common/project_files.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/page_finish.h"
#include "tools/projectfile/page_resources.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/project_packer.h"

namespace qz::projectfile {
namespace {

namespace stdfs = std::filesystem;

constexpr int kBuilt = kStatusDone;
constexpr int kBadCommandLine = kStatusUsage;
constexpr int kStepFailed = kStatusBadData;

constexpr std::string_view kPageName = "index.html";
constexpr std::string_view kPlainTextTag = "<plaintext";

bool ends_with(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The path made absolute and normal (no "." or ".." parts, links of existing parts resolved).
stdfs::path full_path(const std::string& name) {
  std::error_code ec;
  stdfs::path p = stdfs::weakly_canonical(stdfs::absolute(name, ec), ec);
  if (ec) p = stdfs::absolute(name, ec).lexically_normal();
  // A trailing slash leaves an empty last part: "out/" is the folder "out".
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// True when `inner` is `outer` or lies inside it.
bool within(const stdfs::path& inner, const stdfs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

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

// Whether `folder` holds nothing but a page that build made: `other` names the first thing
// else in it (a folder named like the page too, whose files replacing it would delete), or
// stays empty. False when the folder cannot be read.
bool only_a_page(const stdfs::path& folder, std::string& other) {
  other.clear();
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
    std::error_code type_ec;
    if (entry.path().filename() != kPageName || entry.is_directory(type_ec)) {
      other = entry.path().filename().string();
      return true;
    }
  }
  return !ec;
}

class Build {
 public:
  Build(const BuildRequest& request, FileSystem& fs, FileReplacer& replacer, ProgramRunner& runner,
        std::ostream& out, std::ostream& err)
      : request_(request), fs_(fs), replacer_(replacer), runner_(runner), out_(out), err_(err) {}
  // The folder being made goes with the build, also when an exception ends it.
  ~Build() { remove_new_folder(); }
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  int run() {
    const int checked = check_command_line();
    if (checked != kBuilt) return checked;
    const BuildInterrupts interrupts;
    if (!make_new_folder()) return kStepFailed;
    // A signal caught during a step stops the build before the next one.
    const bool built = stage() && not_interrupted() && index() && not_interrupted() && generate() &&
                       not_interrupted() && write_page() && not_interrupted() && put_in_place();
    if (BuildInterrupts::pending() != 0 && !built) {
      // Ended from outside: the new folder goes, and so does projectfile, by that signal.
      remove_new_folder();
      BuildInterrupts::end_by(BuildInterrupts::pending());
    }
    if (!built) {
      remove_new_folder();
      if (!outdir_replaced_) {
        err_ << "projectfile: build: " << request_.outdir << " is left as it was\n";
      }
      err_.flush();
      return kStepFailed;
    }
    out_ << "The application is " << (stdfs::path(request_.outdir) / kPageName).string() << "\n"
         << "Open it in a browser: " << file_url((outdir_ / kPageName).string()) << "\n";
    out_.flush();
    return kBuilt;
  }

 private:
  int refuse(const std::string& message) {
    err_ << "projectfile: build: " << message << "\n";
    err_.flush();
    return kBadCommandLine;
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

  int check_command_line() {
    from_description_ = ends_with(request_.source, ".json");
    const stdfs::path source = full_path(request_.source);
    run_folder_ = source.parent_path();
    base_name_ = source.filename().string();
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
    templates_ = full_path(templates_).string();
    if (templates_.find('\\') != std::string::npos) {
      return refuse("the template folder " + templates_ + " holds a backslash");
    }

    if (request_.outdir.empty()) return refuse("OUTDIR is empty");
    outdir_ = full_path(request_.outdir);
    std::error_code ec;
    const stdfs::path cwd = stdfs::current_path(ec);
    if (request_.outdir == "." || (!ec && within(cwd, outdir_))) {
      return refuse("OUTDIR " + request_.outdir +
                    " is the current folder or holds it; name a folder of its own");
    }
    if (within(run_folder_, outdir_)) {
      return refuse("OUTDIR " + request_.outdir + " holds " + request_.source +
                    ", which replacing OUTDIR would delete; name a folder of its own");
    }
    if (within(stdfs::path(templates_), outdir_)) {
      return refuse("OUTDIR " + request_.outdir + " holds the template folder " + templates_);
    }
    if (outdir_.string().find('\\') != std::string::npos) {
      return refuse("OUTDIR " + outdir_.string() +
                    " holds a backslash, which the generator reads as a folder separator");
    }
    const stdfs::file_status status = stdfs::symlink_status(outdir_, ec);
    if (stdfs::exists(status)) {
      if (!stdfs::is_directory(status))
        return refuse("OUTDIR " + request_.outdir + " is not a folder");
      // Only a folder that a build made (nothing but its page) is replaced: anything else in it
      // would be lost.
      std::string other;
      if (!only_a_page(outdir_, other))
        return refuse("OUTDIR " + request_.outdir + " cannot be read");
      if (!other.empty()) {
        return refuse("OUTDIR " + request_.outdir + " holds " + other +
                      ", which build did not make; name a new or empty folder");
      }
      replaces_ = true;
    }
    indexer_ = request_.program_folder + "/indexer";
    generator_ = request_.program_folder + "/generator";
    for (const std::string* program : {&indexer_, &generator_}) {
      if (::access(program->c_str(), X_OK) != 0) {
        err_ << "projectfile: build: " << *program << " is missing beside projectfile\n";
        err_.flush();
        return kStepFailed;
      }
    }
    return kBuilt;
  }

  bool not_interrupted() const { return BuildInterrupts::pending() == 0; }

  // The new OUTDIR, beside OUTDIR so that it can be renamed into place.
  bool make_new_folder() {
    std::string pattern = outdir_.string() + ".build-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      return fail("can't create a folder beside " + request_.outdir);
    }
    new_folder_ = pattern;
    // mkdtemp makes it for its owner only; OUTDIR gets the mode a new folder gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(new_folder_.c_str(), 0777 & ~mask);
    staging_ = new_folder_ / "project";
    std::error_code ec;
    if (!stdfs::create_directory(staging_, ec)) {
      return fail("can't create the staging folder " + staging_.string());
    }
    staged_base_ = (staging_ / base_name_).string();
    return true;
  }

  void remove_new_folder() {
    std::error_code ec;
    if (!new_folder_.empty()) stdfs::remove_all(new_folder_, ec);
  }

  void show_warnings(const std::vector<std::string>& warnings, const std::string& name) {
    for (const auto& w : warnings) err_ << "projectfile: warning: " << name << ": " << w << "\n";
    err_.flush();
  }

  bool stage() {
    if (from_description_) {
      step("Packing " + request_.source);
      std::string text;
      auto file = fs_.open_read(request_.source);
      if (!file) return fail("pack: can't open " + request_.source);
      char buf[1 << 14];
      for (size_t got; (got = file->read(buf, sizeof buf)) > 0;) text.append(buf, got);
      ParsedDescription parsed = parse_description(text);
      if (!parsed.errors.empty()) {
        for (const auto& e : parsed.errors)
          err_ << "projectfile: " << request_.source << ": " << e << "\n";
        return fail("pack: " + request_.source + " is not a usable description");
      }
      show_warnings(parsed.warnings, request_.source);
      project_ = std::move(parsed.description);
      page_options_ = std::move(parsed.page);
      std::string error;
      if (!pack_project(project_, staged_base_, fs_, replacer_, error)) {
        return fail("pack: " + error);
      }
    } else {
      step("Copying the project " + request_.source);
      for (const std::string_view ext : {kHierarchyExt, kViewableExt, kSettingsExt}) {
        const std::string from = project_file_name(request_.source, ext);
        const auto path = find_dos_file(from);
        std::error_code ec;
        if (!path) return fail("can't open " + from);
        stdfs::copy_file(*path, project_file_name(staged_base_, ext), ec);
        if (ec) return fail("can't copy " + from + ": " + ec.message());
      }
      LoadedProject loaded;
      std::string error;
      if (!load_project(fs_, staged_base_, loaded, error)) return fail(error);
      show_warnings(loaded.warnings, request_.source);
      project_ = std::move(loaded.description);
      page_options_ = request_.page.value_or(PageOptions{});
    }
    if (!page_options_.title) page_options_.title = default_page_title(request_.source);
    show_warnings(
        application_warnings(project_, fs_, run_folder_.string(),
                             "the folder the generator runs in (" + run_folder_.string() + ")"),
        request_.source);
    return true;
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

  bool write_page() {
    const std::string generated = project_file_name(staged_base_, kMainOutputExt);
    std::string page;
    auto file = fs_.open_read(generated);
    if (!file) return fail("can't open " + generated);
    char buf[1 << 14];
    for (size_t got; (got = file->read(buf, sizeof buf)) > 0;) page.append(buf, got);

    PageResources resources =
        page_resources(project_, run_folder_.string(),
                       [](const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
                         return read_data_file(name, limit, bytes);
                       });
    for (const auto& note : resources.notes) {
      err_ << "projectfile: warning: " << request_.source << ": " << note
           << "; the page shows its name instead\n";
    }
    err_.flush();
    if (page.find(kPlainTextTag) == std::string::npos) {
      // Lines added to a page that is not read as plain text from there on might become
      // markup: a template set without that tag gets its page as generated.
      step("The page has no <plaintext> tag: pictures and documents are not added");
    } else {
      const auto count = [](size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
      };
      step("Adding " + count(resources.pictures, "picture") + " and " +
           count(resources.documents, "document"));
      page = finish_page(std::move(page), resources.lines, page_options_);
    }

    std::error_code ec;
    stdfs::remove_all(staging_, ec);
    const std::string target = (new_folder_ / kPageName).string();
    auto written = fs_.create_new(target);
    if (!written) return fail("can't create " + target);
    const bool ok = written->write(page.data(), page.size());
    if (!written->close() || !ok) return fail("error writing " + target);
    return true;
  }

  bool put_in_place() {
    if (!replaces_) {
      if (::rename(new_folder_.c_str(), outdir_.c_str()) != 0) {
        return fail("can't put the new folder in place of " + request_.outdir);
      }
      new_folder_.clear();
      return true;
    }
    // The old OUTDIR and the new one change places in one step; the old one is then removed,
    // once it is seen to hold still nothing but its page: what was put into it while the
    // build ran is not deleted, the old OUTDIR goes back in place.
    if (::renameat2(AT_FDCWD, new_folder_.c_str(), AT_FDCWD, outdir_.c_str(), RENAME_EXCHANGE) ==
        0) {
      if (!old_outdir_unchanged(new_folder_)) {
        put_old_back(new_folder_, true);
        return false;
      }
    } else {
      // A file system without exchange: the old folder steps aside first.
      std::string aside = outdir_.string() + ".old-XXXXXX";
      if (::mkdtemp(aside.data()) == nullptr || ::rename(outdir_.c_str(), aside.c_str()) != 0) {
        ::rmdir(aside.c_str());
        return fail("can't put the new folder in place of " + request_.outdir);
      }
      if (!old_outdir_unchanged(aside)) {
        put_old_back(aside, false);
        return false;
      }
      if (::rename(new_folder_.c_str(), outdir_.c_str()) != 0) {
        fail("can't put the new folder in place of " + request_.outdir);
        put_old_back(aside, false);
        return false;
      }
      new_folder_ = aside;
    }
    remove_new_folder();
    new_folder_.clear();
    return true;
  }

  // Puts the old OUTDIR, moved to `old`, back in its place: by exchange with the new one that
  // stands there, or by a move. When that fails it stays at `old`, whole, and is named.
  void put_old_back(stdfs::path old, bool exchange) {
    const bool back = exchange ? ::renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, outdir_.c_str(),
                                             RENAME_EXCHANGE) == 0
                               : ::rename(old.c_str(), outdir_.c_str()) == 0;
    if (back) return;
    if (exchange) new_folder_.clear();  // it holds the old OUTDIR now: not removed
    outdir_replaced_ = true;
    fail("the old " + request_.outdir + " is now " + old.string());
  }

  // The old OUTDIR, moved to `old`, still holds nothing but its page.
  bool old_outdir_unchanged(const stdfs::path& old) {
    std::string other;
    if (!only_a_page(old, other)) return fail("OUTDIR " + request_.outdir + " cannot be read");
    if (other.empty()) return true;
    return fail("OUTDIR " + request_.outdir + " now holds " + other + ", which build did not make");
  }

  const BuildRequest& request_;
  FileSystem& fs_;
  FileReplacer& replacer_;
  ProgramRunner& runner_;
  std::ostream& out_;
  std::ostream& err_;

  bool from_description_ = false;
  bool replaces_ = false;
  bool outdir_replaced_ = false;  // a failed build that could not put the old OUTDIR back
  stdfs::path run_folder_, outdir_, new_folder_, staging_;
  std::string base_name_, staged_base_, templates_, indexer_, generator_;
  ProjectDescription project_;
  PageOptions page_options_;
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
