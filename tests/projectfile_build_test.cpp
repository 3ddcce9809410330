// End-to-end runs of `projectfile build`: from a description or a project base name to
// OUTDIR/index.html with the real indexer and generator, and every way a step can fail, each
// of which names the step, ends with status 2 and leaves OUTDIR as it was. Each run has a
// temporary folder of its own (TMPDIR), so that a staging folder left behind is seen.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"
#include "run_program.h"

namespace qz::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The last line of every page build writes: a page that ends with it is one build may replace.
const std::string kMarker =
    "<!-- a page made by projectfile build, which replaces it at the next build -->\r\n";
// A page as an earlier build left it.
const std::string kEarlierPage = "an earlier page\r\n" + kMarker;

// The picture cache of the runs that name none: a folder of this test program's own, so that
// no run reads or fills the cache of the user who runs the tests.
const std::string& test_cache_home() {
  static const TempDir dir;
  return dir.path();
}

// Runs `program` (projectfile, or a copy of it) in `cwd`, standard error captured apart, with
// the folder "tmp" beside `cwd`, when there is one, as its temporary folder.
Outcome run_in(const std::string& cwd, const std::string& program,
               const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) {
  const std::string err_file = cwd + "/../stderr-" + std::to_string(::getpid()) + ".txt";
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" 2>\"$QZ_STDERR_FILE\"", program};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = cwd;
  options.env = env;
  options.env["QZ_STDERR_FILE"] = err_file;
  options.env.emplace("XDG_CACHE_HOME", test_cache_home());
  if (fs::is_directory(cwd + "/../tmp")) options.env["TMPDIR"] = fs::canonical(cwd + "/../tmp");
  const ProgramRun run = run_program("/bin/sh", shell_args, options);
  Outcome outcome{run.status, run.output, read_file(err_file)};
  fs::remove(err_file);
  return outcome;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A small 8 x 4 picture, one bit a pixel, black and white.
std::string tiny_pcx() {
  std::string b(128, '\0');
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 1;
  b[8] = 7;
  b[10] = 3;
  b[65] = 1;
  b[66] = 2;
  for (int line = 0; line < 4; ++line) b += std::string("\xAA\x00", 2);
  return b;
}

const std::string kDescription = R"({"hierarchy": [
  {"wbs": "1", "item_name": "Ship", "icon_file": "SHIP", "hot_key": "S"},
  {"wbs": "11", "item_name": "Log", "viewable_number": 1},
  {"wbs": "2", "item_name": "Quay"}],
  "viewable_items": [{"pathname": "LOG.TXT", "label": "Logbook"}]})";

// A project folder "work" with the description, its picture and document, "out" beside it
// for the page and "tmp" for the temporary folder.
struct Project {
  TempDir dir;
  std::string work = dir.file("work");
  Project() {
    fs::create_directory(work);
    fs::create_directory(dir.file("tmp"));
    write_file(work + "/cafe.json", kDescription);
    write_file(work + "/SHIP.PCC", tiny_pcx());
    write_file(work + "/LOG.TXT", "Day one.\r\n\tCalm.\r\n");
  }
  std::string page(const std::string& outdir = "out") const {
    return read_file(dir.file(outdir) + "/index.html");
  }
  // An OUTDIR "out" with a page an earlier build left.
  void earlier_build() const {
    fs::create_directory(dir.file("out"));
    write_file(dir.file("out") + "/index.html", kEarlierPage);
  }
  // Nothing of a build is left in the temporary folder.
  std::vector<std::string> left_in_tmp() const { return names_in(dir.file("tmp")); }
};

// A program folder of its own: a copy of projectfile with the given indexer and generator
// beside it (the real ones, or shell scripts that stand in for them), and the template set
// where the build tree and an installation keep it.
struct ProgramFolder {
  std::string bin;
  ProgramFolder(const TempDir& dir, const std::string& indexer, const std::string& generator) {
    const std::string root = dir.file("tree");
    bin = root + "/bin";
    fs::create_directories(bin);
    fs::copy_file(program_path("projectfile"), bin + "/projectfile");
    put(bin + "/indexer", indexer, "indexer");
    put(bin + "/generator", generator, "generator");
    fs::create_directories(root + "/share/qz/templates");
    fs::copy(source_path("templates/html"), root + "/share/qz/templates/html");
  }
  // "" leaves the program out; "real" copies the built one; anything else is a script.
  static void put(const std::string& path, const std::string& what, const std::string& name) {
    if (what.empty()) return;
    if (what == "real") {
      fs::copy_file(program_path(name), path);
      return;
    }
    write_file(path, "#!/bin/sh\n" + what + "\n");
    ::chmod(path.c_str(), 0755);
  }
};

TEST(ProjectfileBuild, FromADescriptionToOnePageWithItsPicturesAndDocuments) {
  Project p;
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string where = fs::canonical(p.dir.file("out")).string();
  EXPECT_EQ(r.out,
            "Packing cafe.json\n"
            "Indexing with " +
                fs::canonical(program_path("indexer")).string() +
                "\n"
                "Generating with " +
                fs::canonical(program_path("generator")).string() + " and the templates of " +
                fs::canonical(program_path("..") + "/share/qz/templates/html").string() +
                "\nAdding 1 picture and 1 document\n"
                "The application is ../out/index.html\n"
                "Open it in a browser: file://" +
                where + "/index.html\n");
  EXPECT_EQ(names_in(p.dir.file("out")), std::vector<std::string>{"index.html"});
  EXPECT_EQ(names_in(p.work), (std::vector<std::string>{"LOG.TXT", "SHIP.PCC", "cafe.json"}))
      << "nothing is written beside the description";
  EXPECT_EQ(names_in(p.dir.path()),
            (std::vector<std::string>{"out", "out/index.html", "tmp", "work", "work/LOG.TXT",
                                      "work/SHIP.PCC", "work/cafe.json"}))
      << "no staging folder is left";

  // The page is the generator's, with the pictures and documents after it.
  const std::string page = p.page();
  const size_t added = page.find("\r\nscreenwidth=640\r\n");
  ASSERT_NE(added, std::string::npos);
  EXPECT_NE(page.find("<plaintext hidden>"), std::string::npos);
  EXPECT_NE(page.find("icon=SHIP.PCC\r\n"), std::string::npos);
  EXPECT_NE(page.find("picture=SHIP.PCC\r\npicturesize=8x4\r\npng=iVBORw0KGgo", added),
            std::string::npos);
  // "Day one.\n        Calm.\n" in base64.
  EXPECT_NE(page.find("document=LOG.TXT\r\ntext=RGF5IG9uZS4KICAgICAgICBDYWxtLgo=\r\n", added),
            std::string::npos);
  EXPECT_EQ(page.substr(page.size() - kMarker.size()), kMarker) << "the page ends with its marker";
}

TEST(ProjectfileBuild, FromABaseNameTheSamePage) {
  Project p;
  ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "cafe"}).status, 0);
  write_file(p.work + "/cafe.qze", "an old index");
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Copying the project cafe\n", 0), 0u) << r.out;
  EXPECT_EQ(read_file(p.work + "/cafe.qze"), "an old index") << "the user's index stays";
  const Outcome again =
      run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../second"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(p.page(), p.page("second"));
}

// Names with blanks, a leading '-' and '#' are passed to the programs as they are (no shell
// reads them), and the URL to open encodes what a URL cannot carry.
TEST(ProjectfileBuild, NamesWithBlanksAndOddCharacters) {
  Project p;
  fs::rename(p.work + "/cafe.json", p.work + "/-my cafe.json");
  const Outcome r =
      run_in(p.work, program_path("projectfile"), {"build", "./-my cafe.json", "../my site #1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string where = fs::canonical(p.dir.path()).string();
  EXPECT_NE(
      r.out.find("\nOpen it in a browser: file://" + where + "/my%20site%20%231/index.html\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(p.page("my site #1").find("picture=SHIP.PCC\r\n"), std::string::npos);

  ASSERT_EQ(
      run_in(p.work, program_path("projectfile"), {"pack", "./-my cafe.json", "./-my cafe"}).status,
      0);
  const Outcome from_base =
      run_in(p.work, program_path("projectfile"), {"build", "./-my cafe", "../from base"});
  ASSERT_EQ(from_base.status, 0) << from_base.err;
  EXPECT_EQ(p.page("from base"), p.page("my site #1"));
}

// The page is one file: an earlier page is replaced, every other file of OUTDIR stays as it
// was, and a missing OUTDIR is made.
TEST(ProjectfileBuild, OnlyThePageIsReplaced) {
  Project p;
  p.earlier_build();
  write_file(p.dir.file("out") + "/notes.txt", "mine");
  fs::create_directory(p.dir.file("out") + "/old");
  write_file(p.dir.file("out") + "/old/index.html", "mine too");
  ::chmod((p.dir.file("out") + "/index.html").c_str(), 0640);
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(p.page().find("<plaintext hidden>"), std::string::npos);
  EXPECT_EQ(names_in(p.dir.file("out")),
            (std::vector<std::string>{"index.html", "notes.txt", "old", "old/index.html"}));
  EXPECT_EQ(read_file(p.dir.file("out") + "/notes.txt"), "mine");
  EXPECT_EQ(read_file(p.dir.file("out") + "/old/index.html"), "mine too");
  struct stat st;
  ASSERT_EQ(::stat((p.dir.file("out") + "/index.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u)
      << "the page keeps the permission bits of the one it replaces";
  EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{});

  const Outcome nested =
      run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "site"});
  ASSERT_EQ(nested.status, 0) << nested.err;
  EXPECT_EQ(names_in(p.work + "/site"), std::vector<std::string>{"index.html"});
  EXPECT_EQ(p.page("work/site"), p.page());
}

// The text of the page's first element `name` (script or style), as the browser reads it:
// LF line ends.
std::string element_text(const std::string& page, const std::string& name) {
  const size_t open = page.find("<" + name + ">");
  const size_t close = page.find("</" + name + ">");
  if (open == std::string::npos || close == std::string::npos) return "";
  std::string text = page.substr(open + name.size() + 2, close - open - name.size() - 2);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

std::string sha256_base64(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char encoded[4 * EVP_MAX_MD_SIZE];
  const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
  return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n));
}

// The page is finished for the browser: the title and language of the page options (the file
// name and English without them), a policy that allows its script and style by their hashes,
// and the options as data lines after the generator's, before the pictures and documents.
TEST(ProjectfileBuild, ThePageOptionsFinishThePage) {
  Project p;
  const Outcome plain =
      run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string page = p.page();
  EXPECT_NE(page.find("\r\n<title>cafe</title>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"en\">\r\n"), std::string::npos);
  const std::string policy =
      "<meta charset=\"windows-1252\">\r\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\""
      "default-src 'none'; script-src 'sha256-" +
      sha256_base64(element_text(page, "script")) + "'; style-src 'sha256-" +
      sha256_base64(element_text(page, "style")) +
      "'; img-src data:; base-uri 'none'; form-action 'none'\">\r\n";
  EXPECT_NE(page.find(policy), std::string::npos) << page.substr(0, 600);
  EXPECT_NE(page.find("\r\nidleseconds=0\r\ntouch=0\r\niconlabels=1\r\nscreenwidth="),
            std::string::npos);
  EXPECT_EQ(page.substr(page.size() - kMarker.size()), kMarker);

  std::string description = read_file(p.work + "/cafe.json");
  description.insert(description.rfind('}'),
                     R"(, "page": {"title": "Caf\u00e9 & <Hafen>", "lang": "de", "idle_seconds": 90,
                       "touch": true, "icon_labels": false})");
  write_file(p.work + "/kiosk.json", description);
  const Outcome kiosk =
      run_in(p.work, program_path("projectfile"), {"build", "kiosk.json", "../k"});
  ASSERT_EQ(kiosk.status, 0) << kiosk.err;
  const std::string finished = p.page("k");
  EXPECT_NE(finished.find("\r\n<title>Caf&#xE9; &amp; &lt;Hafen&gt;</title>\r\n"),
            std::string::npos);
  EXPECT_NE(finished.find("<html lang=\"de\">\r\n"), std::string::npos);
  EXPECT_NE(finished.find("\r\nidleseconds=90\r\ntouch=1\r\niconlabels=0\r\nscreenwidth="),
            std::string::npos);
  // Nothing else differs: the generator's lines and the pictures and documents are the same.
  const auto without_options = [](std::string text) {
    const size_t options = text.rfind("idleseconds=");
    text.erase(options, text.find("screenwidth=", options) - options);
    const size_t title = text.find("<title>");
    text.erase(title, text.find("</title>") - title);
    const size_t lang = text.find("<html lang=");
    return text.erase(lang, text.find('>', lang) - lang);
  };
  EXPECT_EQ(without_options(finished), without_options(page));
}

// For a project base name the options come from --page; without it, the title is the base
// name.
TEST(ProjectfileBuild, ThePageFileOfABaseName) {
  Project p;
  ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "museum"}).status, 0);
  write_file(p.work + "/kiosk.json", R"({"title": "Kiosk", "touch": true, "comment": "hall"})");
  const Outcome r = run_in(p.work, program_path("projectfile"),
                           {"build", "museum", "--page", "kiosk.json", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(p.page().find("<title>Kiosk</title>"), std::string::npos);
  EXPECT_NE(p.page().find("\r\ntouch=1\r\n"), std::string::npos);
  const Outcome plain =
      run_in(p.work, program_path("projectfile"), {"build", "museum", "../plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(p.page("plain").find("<title>museum</title>"), std::string::npos);

  write_file(p.work + "/kiosk.json", R"({"touch": "yes"})");
  const Outcome bad = run_in(p.work, program_path("projectfile"),
                             {"build", "museum", "--page", "kiosk.json", "../out"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "projectfile: kiosk.json: page: touch: true or false expected, got \"yes\"\n"
            "projectfile: build: kiosk.json holds no usable page options\n");
  EXPECT_NE(p.page().find("<title>Kiosk</title>"), std::string::npos) << "OUTDIR stays as it was";
}

// A fault in the description's page options stops the build before anything is made.
TEST(ProjectfileBuild, AFaultyPageOptionStopsTheBuild) {
  Project p;
  std::string description = read_file(p.work + "/cafe.json");
  description.insert(description.rfind('}'), R"(, "page": {"idle_seconds": 10})");
  write_file(p.work + "/cafe.json", description);
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "cafe.json:5:77: page: idle_seconds: 0 (off) or from 30 to 86400 expected, "
            "got 10\n"
            "projectfile: build: pack: cafe.json is not a usable description\n"
            "projectfile: build: ../out is left as it was\n");
  EXPECT_FALSE(fs::exists(p.dir.file("out")));
}

TEST(ProjectfileBuild, AnotherTemplateFolderIsUsedWithoutWritingIntoIt) {
  Project p;
  // A folder of fragments without a link to the generator: argv[0] alone makes it the
  // generator's program folder.
  fs::copy(source_path("templates/html"), p.dir.file("mine"));
  write_file(p.dir.file("mine") + "/qzproto.f04",
             "1@  screen=\r\n1   mine=yes\r\n1!  number=\r\n1%  rows=\r\n1&  perrow=\r\n");
  const auto before = names_in(p.dir.file("mine"));
  const Outcome r = run_in(p.work, program_path("projectfile"),
                           {"build", "--templates", "../mine", "cafe.json", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(p.page().find("\r\nmine=yes\r\n"), std::string::npos);
  EXPECT_EQ(names_in(p.dir.file("mine")), before);
}

TEST(ProjectfileBuild, WarningsNameTheFolderTheGeneratorRunsIn) {
  Project p;
  fs::remove(p.work + "/LOG.TXT");
  write_file(p.work + "/SHIP.PCC", tiny_pcx().substr(0, 130));
  const Outcome r =
      run_in(p.dir.path(), program_path("projectfile"), {"build", "work/cafe.json", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string work = fs::canonical(p.work).string();
  EXPECT_EQ(r.err,
            "projectfile: warning: work/cafe.json: viewable item 1 (shown by WBS \"11\"): "
            "pathname: \"LOG.TXT\" is not found from the folder the generator runs in (" +
                work +
                "); the application shows its name instead\n"
                "projectfile: warning: work/cafe.json: picture \"SHIP.PCC\": cannot be decoded: "
                "picture data that stops short; the page shows its name instead\n")
      << "a missing file is warned of once";
  EXPECT_EQ(p.page().find("picture=SHIP.PCC"), std::string::npos);
}

TEST(ProjectfileBuild, AFailingStepIsNamedAndLeavesOutdirAsItWas) {
  struct Case {
    const char* name;
    std::string indexer, generator;  // "real", "" (missing) or a script
    std::string description;
    std::vector<std::string> message;  // lines of standard error
  };
  const Case cases[] = {
      {"a faulty description",
       "real",
       "real",
       R"({"hierarchy": [{"wbs": 1}]})",
       {"cafe.json:1:17: hierarchy item 1: wbs: text expected, got 1",
        "projectfile: build: pack: cafe.json is not a usable description"}},
      {"the indexer fails",
       "echo \"Can't open $1.qzh\"; echo; exit 10",
       "real",
       kDescription,
       {"projectfile: build: the indexer ended with status 10; it said:", "  Can't open cafe.qzh"}},
      {"the generator fails",
       "real",
       "echo 'Not enough memory' >&2; exit 1",
       kDescription,
       {"projectfile: build: the generator ended with status 1; it said:", "  Not enough memory"}},
      {"the generator is ended by a signal",
       "real",
       "kill -TERM $$",
       kDescription,
       {"projectfile: build: the generator was ended by signal 15"}},
      {"the generator finds no key to read",
       "real",
       "if read key; then echo got a key; else echo end of input; fi; exit 1",
       kDescription,
       {"projectfile: build: the generator ended with status 1; it said:", "  end of input"}},
  };
  for (const auto& c : cases) {
    Project p;
    ProgramFolder programs(p.dir, c.indexer, c.generator);
    write_file(p.work + "/cafe.json", c.description);
    p.earlier_build();
    const Outcome r =
        run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
    EXPECT_EQ(r.status, 2) << c.name;
    std::string want;
    for (const auto& line : c.message) want += line + "\n";
    want += "projectfile: build: ../out is left as it was\n";
    EXPECT_EQ(r.err, want) << c.name;
    EXPECT_EQ(p.page(), kEarlierPage) << c.name;
    EXPECT_EQ(names_in(p.dir.file("out")), std::vector<std::string>{"index.html"}) << c.name;
    EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{}) << c.name;
  }
}

// The programs build runs take no signal ignored or held back from projectfile, even when
// projectfile itself was started with signals ignored (a command started with & or nohup), so
// that a signal ends them as it ends any program. The stand-in generator shows its own.
TEST(ProjectfileBuild, TheProgramsRunWithDefaultSignalHandling) {
  Project p;
  ProgramFolder programs(p.dir, "real", "grep -E '^Sig(Ign|Blk):' /proc/self/status; exit 1");
  RunOptions options;
  options.cwd = p.work;
  const ProgramRun run = run_program(
      "/bin/sh",
      {"-c", "trap '' HUP INT QUIT PIPE TERM USR1; exec \"$0\" build cafe.json ../out 2>&1",
       programs.bin + "/projectfile"},
      options);
  EXPECT_EQ(run.status, 2) << run.output;
  for (const char* what : {"SigIgn:", "SigBlk:"}) {
    const size_t at = run.output.find(what);
    ASSERT_NE(at, std::string::npos) << run.output;
    const unsigned long long bits = std::stoull(run.output.substr(at + 7, 17), nullptr, 16);
    // Signals 1 to 31; the C library keeps some of the real-time ones for itself.
    EXPECT_EQ(bits & 0x7fffffffULL, 0u) << what << " " << run.output;
  }
}

// A file put into OUTDIR while the build runs (here by the stand-in generator, which writes a
// page of its own, and a file of the same name as a shell in OUTDIR writes it) is never
// deleted, and the build goes on: only the page is replaced.
TEST(ProjectfileBuild, AFileAddedToOutdirMeanwhileIsKept) {
  Project p;
  ProgramFolder programs(
      p.dir, "real", "echo mine >../out/notes.txt; printf '<plaintext hidden>\\r\\n' >\"$1.qzs\"");
  p.earlier_build();
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(p.dir.file("out")), (std::vector<std::string>{"index.html", "notes.txt"}));
  EXPECT_EQ(read_file(p.dir.file("out") + "/notes.txt"), "mine\n");
  EXPECT_EQ(p.page().rfind("<plaintext hidden>\r\n", 0), 0u);
  EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{});
}

// An index.html that is not a page build made is the user's: refused before anything runs,
// and also when it comes while the build runs (here from the stand-in generator).
TEST(ProjectfileBuild, AnIndexThatBuildDidNotMakeIsNeverReplaced) {
  Project p;
  ProgramFolder programs(p.dir, "real",
                         "echo mine >../out/index.html; "
                         "printf '<plaintext hidden>\\r\\n' >\"$1.qzs\"");
  fs::create_directory(p.dir.file("out"));
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "projectfile: build: OUTDIR ../out holds index.html, which build did not make; move "
            "it away or name another OUTDIR\nprojectfile: build: ../out is left as it was\n");
  EXPECT_EQ(names_in(p.dir.file("out")), std::vector<std::string>{"index.html"});
  EXPECT_EQ(p.page(), "mine\n");
  EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{});
}

// A link at OUTDIR/index.html that leads to a page build made is replaced by the page (the
// page it leads to stays as it was); one that leads anywhere else is refused.
TEST(ProjectfileBuild, ALinkAtThePageIsReplacedOnlyWhenItLeadsToABuildPage) {
  Project p;
  fs::create_directory(p.dir.file("out"));
  write_file(p.dir.file("kept.html"), kEarlierPage);
  fs::create_symlink("../kept.html", p.dir.file("out") + "/index.html");
  Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::is_symlink(p.dir.file("out") + "/index.html"));
  EXPECT_EQ(read_file(p.dir.file("kept.html")), kEarlierPage);

  fs::remove(p.dir.file("out") + "/index.html");
  write_file(p.dir.file("mine.html"), "mine");
  fs::create_symlink("../mine.html", p.dir.file("out") + "/index.html");
  r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("holds index.html, which build did not make"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_symlink(p.dir.file("out") + "/index.html"));
}

// Where the file system knows no renameat2 flags (NFS and others), the page is still replaced
// by a plain move, and nothing else of OUTDIR is touched.
TEST(ProjectfileBuild, WithoutExchangeThePageIsStillReplacedAlone) {
  Project p;
  p.earlier_build();
  write_file(p.dir.file("out") + "/notes.txt", "mine");
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  const Outcome r =
      run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"},
             {{"LD_PRELOAD", fault_shim_path()},
              {"QZ_FAULT_RENAMEAT2_EINVAL", "1"},
              {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(p.page().find("<plaintext hidden>"), std::string::npos);
  EXPECT_EQ(names_in(p.dir.file("out")), (std::vector<std::string>{"index.html", "notes.txt"}));
  // And into a new OUTDIR.
  const Outcome fresh =
      run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../fresh"},
             {{"LD_PRELOAD", fault_shim_path()},
              {"QZ_FAULT_RENAMEAT2_EINVAL", "1"},
              {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(names_in(p.dir.file("fresh")), std::vector<std::string>{"index.html"});
}

// From a base name, a project file that is missing (or a project that does not load) stops the
// copy, the first step.
TEST(ProjectfileBuild, AProjectThatCannotBeCopiedLeavesOutdirAsItWas) {
  for (const char* missing : {"cafe.qzh", "cafe.qzv", "cafe.qzg"}) {
    Project p;
    ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "cafe"}).status, 0);
    fs::remove(p.work + "/" + missing);
    p.earlier_build();
    const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe", "../out"});
    EXPECT_EQ(r.status, 2) << missing;
    EXPECT_EQ(r.out, "Copying the project cafe\n") << missing;
    EXPECT_EQ(r.err, std::string("projectfile: build: can't open ") + missing +
                         "\nprojectfile: build: ../out is left as it was\n")
        << missing;
    EXPECT_EQ(p.page(), kEarlierPage) << missing;
    EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{}) << missing;
  }
}

// The last step fails too when the generator says it worked but left no application.
TEST(ProjectfileBuild, AGeneratorThatLeavesNoApplicationFailsTheLastStep) {
  Project p;
  ProgramFolder programs(p.dir, "real", "exit 0");
  p.earlier_build();
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("projectfile: build: can't open "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/cafe.qzs\nprojectfile: build: ../out is left as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("The application is"), std::string::npos) << r.out;
  EXPECT_EQ(p.page(), kEarlierPage);
  EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{});
}

// A signal from outside while the generator runs ends it and projectfile, by that signal,
// and the folder being made is removed.
TEST(ProjectfileBuild, AnInterruptedBuildLeavesOutdirAndNoFolderBehind) {
  // SIGINT is caught the same way; a command that a shell starts with & ignores it, so it is
  // not tried here.
  for (const int signal : {SIGTERM, SIGHUP}) {
    Project p;
    ProgramFolder programs(p.dir, "real",
                           "touch \"$QZ_STARTED\"; i=0; while [ $i -lt 400 ]; do "
                           "sleep 0.05; i=$((i + 1)); done");
    p.earlier_build();
    RunOptions options;
    options.cwd = p.work;
    options.env["QZ_STARTED"] = p.dir.file("started");
    options.env["TMPDIR"] = p.dir.file("tmp");
    // The shell waits until the generator runs, then signals projectfile alone.
    const ProgramRun run =
        run_program("/bin/sh",
                    {"-c",
                     "\"$0\" build cafe.json ../out >/dev/null 2>&1 & pid=$!; "
                     "while [ ! -e \"$QZ_STARTED\" ]; do sleep 0.01; done; kill -" +
                         std::to_string(signal) + " $pid; wait $pid; echo $?",
                     programs.bin + "/projectfile"},
                    options);
    EXPECT_EQ(run.output, std::to_string(128 + signal) + "\n") << "signal " << signal;
    EXPECT_EQ(p.page(), kEarlierPage) << "signal " << signal;
    EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{}) << "signal " << signal;
  }
}

TEST(ProjectfileBuild, AMissingFragmentEndsTheGeneratorInsteadOfWaitingForAKey) {
  Project p;
  fs::copy(source_path("templates/html"), p.dir.file("mine"));
  fs::remove(p.dir.file("mine") + "/qzproto.f09");
  const Outcome r = run_in(p.work, program_path("projectfile"),
                           {"build", "--templates=../mine", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("projectfile: build: the generator ended with status 1; it said:\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("qzproto.f09"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(p.dir.file("out"))) << "OUTDIR is not made";
}

// A picture name that leads to a FIFO is neither waited on by the generator nor read for the
// page: the button keeps its name.
TEST(ProjectfileBuild, AnIconThatIsAFifoIsNotWaitedOn) {
  Project p;
  fs::remove(p.work + "/SHIP.PCC");
  ASSERT_EQ(::mkfifo((p.work + "/ship.pcc").c_str(), 0600), 0);
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "projectfile: warning: cafe.json: picture \"SHIP.PCC\": not a file; the page shows "
            "its name instead\n");
  EXPECT_EQ(p.page().find("picture=SHIP.PCC"), std::string::npos);
}

TEST(ProjectfileBuild, ProgramsMissingBesideProjectfile) {
  Project p;
  ProgramFolder programs(p.dir, "real", "");
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "projectfile: build: " + programs.bin + "/generator is missing beside projectfile\n");
  EXPECT_FALSE(file_exists(p.dir.file("out")));
}

TEST(ProjectfileBuild, OutdirsAndPagesThatBuildMustNotWriteAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"the current folder",
       {"build", "cafe.json", "."},
       "OUTDIR . is the current folder; name a folder of its own"},
      {"the folder of the description",
       {"build", "sub/d.json", "sub"},
       "OUTDIR sub is the folder of sub/d.json; name a folder of its own"},
      {"the template folder",
       {"build", "cafe.json", "mine", "--templates", "mine"},
       "OUTDIR mine lies in the template folder WORK/mine; name a folder of its own"},
      {"a folder whose index.html is the user's",
       {"build", "cafe.json", "other"},
       "OUTDIR other holds index.html, which build did not make; move it away or name another "
       "OUTDIR"},
      {"a folder whose index.html is a folder",
       {"build", "cafe.json", "pages"},
       "OUTDIR pages holds index.html, which is a folder; move it away or name another OUTDIR"},
      {"a folder whose index.html is a FIFO",
       {"build", "cafe.json", "fifo"},
       "OUTDIR fifo holds index.html, which is not a file; move it away or name another OUTDIR"},
      {"a folder whose index.html is a link to nothing",
       {"build", "cafe.json", "dangling"},
       "OUTDIR dangling holds index.html, which build did not make; move it away or name "
       "another OUTDIR"},
      {"a file", {"build", "cafe.json", "SHIP.PCC"}, "OUTDIR SHIP.PCC is not a folder"},
      {"templates with a backslash",
       {"build", "cafe.json", "../out", "--templates", "a\\b"},
       "the template folder a\\b holds a backslash, which the generator reads as a folder "
       "separator"},
  };
  for (const auto& c : cases) {
    Project p;
    fs::create_directory(p.work + "/sub");
    write_file(p.work + "/sub/d.json", kDescription);
    fs::create_directory(p.work + "/mine");
    fs::create_directory(p.work + "/other");
    write_file(p.work + "/other/index.html", "mine");
    fs::create_directories(p.work + "/pages/index.html");
    write_file(p.work + "/pages/index.html/notes.txt", "mine");
    fs::create_directory(p.work + "/fifo");
    ASSERT_EQ(::mkfifo((p.work + "/fifo/index.html").c_str(), 0600), 0);
    fs::create_directory(p.work + "/dangling");
    fs::create_symlink("nowhere", p.work + "/dangling/index.html");
    const auto before = names_in(p.dir.path());
    const Outcome r = run_in(p.work, program_path("projectfile"), c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    std::string want = c.message;
    if (want.find("WORK") != std::string::npos) {
      want.replace(want.find("WORK"), 4, fs::canonical(p.work).string());
    }
    EXPECT_EQ(r.err, "projectfile: build: " + want + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(names_in(p.dir.path()), before) << c.name;
  }
}

// A hierarchy without an item (or with deleted ones alone) gives no screen: build says so
// before any program runs; pack still packs it, so that dump and pack round-trip it.
TEST(ProjectfileBuild, AnEmptyHierarchyIsRefusedBeforeAnyProgramRuns) {
  for (const char* hierarchy : {"[]", R"([{"wbs": "01", "item_name": "gone"}])"}) {
    Project p;
    write_file(p.work + "/cafe.json", std::string(R"({"hierarchy": )") + hierarchy + "}");
    const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
    EXPECT_EQ(r.status, 2) << hierarchy;
    EXPECT_EQ(r.out, "Packing cafe.json\n") << hierarchy;
    EXPECT_EQ(r.err,
              "projectfile: build: cafe.json has no item in its hierarchy (none that is not "
              "deleted): there is nothing to build\nprojectfile: build: ../out is left as it "
              "was\n")
        << hierarchy;
    EXPECT_FALSE(file_exists(p.dir.file("out"))) << hierarchy;
    EXPECT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "p"}).status, 0)
        << hierarchy;
  }
}

// A description whose name ends in .json in any letter case is a description.
TEST(ProjectfileBuild, ADescriptionIsNamedDotJsonInAnyLetterCase) {
  Project p;
  fs::rename(p.work + "/cafe.json", p.work + "/cafe.JSON");
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.JSON", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Packing cafe.JSON\n", 0), 0u) << r.out;
}

// A description reached through a link builds as pack packs it: under the name as given, with
// the names of its records looked up from the folder the name lies in.
TEST(ProjectfileBuild, ADescriptionReachedThroughALinkBuildsAsItsTarget) {
  Project p;
  fs::create_directory(p.work + "/descs");
  fs::rename(p.work + "/cafe.json", p.work + "/descs/abc");
  fs::create_symlink("descs/abc", p.work + "/d.json");
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "d.json", "../out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Packing d.json\n", 0), 0u) << r.out;
  fs::copy_file(p.work + "/descs/abc", p.work + "/cafe.json");
  ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../plain"}).status,
            0);
  // The same page, but for its title: the name as given.
  std::string page = p.page();
  const size_t title = page.find("<title>d</title>");
  ASSERT_NE(title, std::string::npos);
  page.replace(title, 16, "<title>cafe</title>");
  EXPECT_EQ(page, p.page("plain"));
}

// A description or project file that is not a regular file is refused before anything is read
// (never waited on, never read without end), and so is a description over 64 MiB. `timeout`
// stands guard: a build that waited would be stopped, and fail.
TEST(ProjectfileBuild, DescriptionsAndProjectFilesThatAreNotRegularFilesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"a FIFO",
       {"build", "fifo.json", "../out"},
       "projectfile: build: pack: fifo.json is not a regular file (or not readable)\n"
       "projectfile: build: ../out is left as it was\n"},
      {"a link to /dev/zero",
       {"build", "zero.json", "../out"},
       "projectfile: build: pack: zero.json is not a regular file (or not readable)\n"
       "projectfile: build: ../out is left as it was\n"},
      {"a folder",
       {"pack", "folder.json", "p"},
       "projectfile: folder.json is not a regular file (or not readable)\n"},
      {"a FIFO, packed",
       {"pack", "fifo.json", "p"},
       "projectfile: fifo.json is not a regular file (or not readable)\n"},
      {"too large",
       {"build", "large.json", "../out"},
       "projectfile: build: pack: large.json is larger than 64 MiB\n"
       "projectfile: build: ../out is left as it was\n"},
      {"a hierarchy file that is a FIFO",
       {"build", "pipe", "../out"},
       "projectfile: build: pipe.qzh is not a regular file (or not readable)\n"
       "projectfile: build: ../out is left as it was\n"},
      {"a hierarchy file that is a FIFO, dumped",
       {"dump", "pipe"},
       "projectfile: pipe.qzh is not a regular file (or not readable)\n"},
  };
  for (const auto& c : cases) {
    Project p;
    ASSERT_EQ(::mkfifo((p.work + "/fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", p.work + "/zero.json");
    fs::create_directory(p.work + "/folder.json");
    {
      std::ofstream large(p.work + "/large.json");
      large << kDescription;
    }
    fs::resize_file(p.work + "/large.json", (64u << 20) + 1);
    ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "pipe"}).status, 0);
    fs::remove(p.work + "/pipe.qzh");
    ASSERT_EQ(::mkfifo((p.work + "/pipe.qzh").c_str(), 0600), 0);
    std::vector<std::string> args = {"-k", "5", "10", program_path("projectfile")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run_in(p.work, "timeout", args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_FALSE(file_exists(p.dir.file("out"))) << c.name;
    EXPECT_FALSE(file_exists(p.work + "/p.qzh")) << c.name;
    EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{}) << c.name;
  }
}

// A text field with a line end or the DOS end of text, from whatever character it came, would
// give the page lines of its own: build refuses it, naming the item and the field; pack warns
// and keeps it, so that dump and pack still give back the same files; --strict fails pack.
TEST(ProjectfileBuild, TextFieldsWithLineEndsAreRefusedByBuildAndWarnedOfByPack) {
  struct Case {
    const char* name;
    std::string item;  // the second hierarchy item
    std::string fault;
  };
  const Case cases[] = {
      {"a JSON line feed", R"({"wbs": "2", "item_name": "Quay\n2"})",
       "hierarchy item 2 (WBS \"2\"): item_name: holds a line end (byte 0x0A)"},
      {"a JSON carriage return", R"({"wbs": "2", "item_name": "Quay", "extra_text_2": "A\rB"})",
       "hierarchy item 2 (WBS \"2\"): extra_text_2: holds a line end (byte 0x0D)"},
      {"the picture of a line feed", R"({"wbs": "2", "item_name": "Quay", "extra_text_1": "◙"})",
       "hierarchy item 2 (WBS \"2\"): extra_text_1: holds a line end (byte 0x0A)"},
      {"the picture of a carriage return", R"({"wbs": "2", "item_name": "♪ music"})",
       "hierarchy item 2 (WBS \"2\"): item_name: holds a line end (byte 0x0D)"},
      {"the picture of the end of text", R"({"wbs": "2", "item_name": "Go →"})",
       "hierarchy item 2 (WBS \"2\"): item_name: holds the end of text (byte 0x1A)"},
      {"a hot key", R"({"wbs": "2", "item_name": "Quay", "hot_key": "\n"})",
       "hierarchy item 2 (WBS \"2\"): hot_key: holds a line end (byte 0x0A)"},
  };
  for (const auto& c : cases) {
    Project p;
    write_file(p.work + "/cafe.json",
               R"({"hierarchy": [{"wbs": "1", "item_name": "Log", "viewable_number": 1}, )" +
                   c.item + R"(], "viewable_items": [{"pathname": "LOG.TXT", "label": "Lo)" +
                   "\\n" + R"(g"}]})");
    const std::string fault = c.fault + ", which cuts the line the application carries it in";
    const std::string label_fault =
        "viewable item 1: label: holds a line end (byte 0x0A), which cuts the line the "
        "application carries it in";
    const Outcome built =
        run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
    EXPECT_EQ(built.status, 2) << c.name;
    EXPECT_EQ(built.err, "projectfile: cafe.json: " + fault +
                             "\nprojectfile: cafe.json: " + label_fault +
                             "\nprojectfile: build: cafe.json has text that the page cannot "
                             "carry\nprojectfile: build: ../out is left as it was\n")
        << c.name;
    EXPECT_FALSE(file_exists(p.dir.file("out"))) << c.name;
    EXPECT_EQ(built.out, "Packing cafe.json\n") << c.name << ": no program runs";

    const Outcome packed = run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "p"});
    EXPECT_EQ(packed.status, 0) << c.name;
    EXPECT_NE(packed.err.find("projectfile: warning: cafe.json: " + fault + "; build refuses it\n"),
              std::string::npos)
        << c.name << ": " << packed.err;
    const Outcome dumped = run_in(p.work, program_path("projectfile"), {"dump", "p"});
    ASSERT_EQ(dumped.status, 0) << c.name;
    write_file(p.work + "/again.json", dumped.out);
    ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "again.json", "q"}).status, 0);
    EXPECT_EQ(read_file(p.work + "/q.qzh"), read_file(p.work + "/p.qzh")) << c.name;
    EXPECT_EQ(read_file(p.work + "/q.qzv"), read_file(p.work + "/p.qzv")) << c.name;

    const Outcome strict =
        run_in(p.work, program_path("projectfile"), {"pack", "--strict", "cafe.json", "s"});
    EXPECT_EQ(strict.status, 2) << c.name;
    EXPECT_FALSE(file_exists(p.work + "/s.qzh")) << c.name;

    // From the project's files, build refuses it the same way.
    const Outcome from_base = run_in(p.work, program_path("projectfile"), {"build", "p", "../out"});
    EXPECT_EQ(from_base.status, 2) << c.name;
    EXPECT_NE(from_base.err.find("projectfile: p: " + fault + "\n"), std::string::npos)
        << c.name << ": " << from_base.err;
  }
}

// The page carries only files of the folder of the description: a picture, icon or document
// whose name leads outside it (an absolute name, "..", a link) is refused by name before any
// program runs, unless --allow-outside is given.
TEST(ProjectfileBuild, FilesOutsideTheProjectFolderAreNotCarried) {
  struct Case {
    const char* name;
    std::string field;  // a viewable item's fields
    std::string shown;  // how the message names it
    std::string leads_to;
  };
  const Case cases[] = {
      {"an absolute name", R"("pathname": "/OUTSIDE/SECRET.TXT")",
       R"(pathname: "/OUTSIDE/SECRET.TXT")", "OUTSIDE/SECRET.TXT"},
      {"a name that climbs out", R"("pathname": "..\\OUTSIDE\\SECRET.TXT")",
       R"(pathname: "..\\OUTSIDE\\SECRET.TXT")", "OUTSIDE/SECRET.TXT"},
      {"a link inside that leads out", R"("pathname": "LINKED.TXT")", R"(pathname: "LINKED.TXT")",
       "OUTSIDE/SECRET.TXT"},
      {"an icon", R"("pathname": "LOG.TXT", "icon_file": "..\\OUTSIDE\\PIC")",
       R"(icon_file: "..\\OUTSIDE\\PIC.PCC")", "OUTSIDE/PIC.PCC"},
  };
  for (const auto& c : cases) {
    Project p;
    fs::create_directory(p.dir.file("OUTSIDE"));
    write_file(p.dir.file("OUTSIDE/SECRET.TXT"), "the builder's own");
    write_file(p.dir.file("OUTSIDE/PIC.PCC"), tiny_pcx());
    fs::create_symlink("../OUTSIDE/SECRET.TXT", p.work + "/LINKED.TXT");
    std::string field = c.field;
    const std::string outside = fs::canonical(p.dir.path()).string() + "/";
    // The absolute name points into this test's own folder.
    if (field.find("/OUTSIDE") != std::string::npos) {
      field.replace(field.find("/OUTSIDE"), 1, outside);
    }
    std::string shown = c.shown;
    if (shown.find("\"/OUTSIDE") != std::string::npos) {
      shown.replace(shown.find("/OUTSIDE"), 1, outside);
    }
    write_file(p.work + "/cafe.json",
               R"({"hierarchy": [{"wbs": "1", "item_name": "Log", "viewable_number": 1}],
                   "viewable_items": [{)" +
                   field + R"(, "label": "Log"}]})");
    const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"});
    EXPECT_EQ(r.status, 2) << c.name;
    const std::string work = fs::canonical(p.work).string();
    EXPECT_EQ(r.err, "projectfile: cafe.json: viewable item 1 (shown by WBS \"1\"): " + shown +
                         " leads to " + outside + c.leads_to +
                         ", outside the folder of cafe.json (" + work +
                         ")\nprojectfile: build: the page would carry files from outside " + work +
                         "; move them into it, or give --allow-outside\n"
                         "projectfile: build: ../out is left as it was\n")
        << c.name;
    EXPECT_EQ(r.out, "Packing cafe.json\n") << c.name;
    EXPECT_FALSE(file_exists(p.dir.file("out"))) << c.name;

    const Outcome allowed = run_in(p.work, program_path("projectfile"),
                                   {"build", "--allow-outside", "cafe.json", "../out"});
    EXPECT_EQ(allowed.status, 0) << c.name << ": " << allowed.err;
  }
}

// The move of the page is the moment the build has worked: a signal that comes as the page is
// moved ends projectfile at once with status 0 and the new page; one that comes while the page
// is written ends it by that signal, the earlier page and OUTDIR as they were.
TEST(ProjectfileBuild, ASignalAtTheMoveOfThePageEndsTheBuildAsDone) {
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  struct Case {
    const char* name;
    std::map<std::string, std::string> fault;
    int status;
    bool new_page;
  };
  const Case cases[] = {
      {"at the move", {{"QZ_FAULT_RENAME", "1"}}, 0, true},
      {"at the write", {{"QZ_FAULT_WRITE", "1"}}, 128 + SIGTERM, false},
  };
  for (const auto& c : cases) {
    Project p;
    p.earlier_build();
    write_file(p.dir.file("out") + "/notes.txt", "mine");
    std::map<std::string, std::string> env = c.fault;
    env["LD_PRELOAD"] = fault_shim_path();
    env["QZ_FAULT_PATH"] = "index.html~*";
    env["QZ_FAULT_SIGNAL"] = std::to_string(SIGTERM);
    env["ASAN_OPTIONS"] = asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    const Outcome r =
        run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out"}, env);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out.find("The application is"), std::string::npos) << c.name;
    EXPECT_EQ(p.page() != kEarlierPage, c.new_page) << c.name;
    EXPECT_EQ(names_in(p.dir.file("out")), (std::vector<std::string>{"index.html", "notes.txt"}))
        << c.name;
    EXPECT_EQ(p.left_in_tmp(), std::vector<std::string>{}) << c.name;
  }
}

// A picture of 8 x 4 pixels whose bytes follow `seed`, one bit a pixel.
std::string small_pcx(int seed) {
  std::string b = tiny_pcx();
  for (size_t i = 128; i < b.size(); i += 2) b[i] = static_cast<char>(0x81 + seed * 7 + i);
  return b;
}

// The entries of the picture cache in HOME/qz, and anything else there.
std::vector<std::string> cache_entries(const std::string& home) {
  return fs::exists(home + "/qz") ? names_in(home + "/qz") : std::vector<std::string>{};
}

// A page built from the cache is the page built without it; a cache that is damaged, cannot be
// made or cannot be written costs a warning only (never the build, also with --strict), and
// the same page.
TEST(ProjectfileBuild, PicturesFromTheCacheMakeTheSamePage) {
  Project p;
  TempDir cache;
  const std::map<std::string, std::string> env = {{"XDG_CACHE_HOME", cache.path()}};
  const std::string pf = program_path("projectfile");
  const Outcome first = run_in(p.work, pf, {"build", "cafe.json", "../first"}, env);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  const std::vector<std::string> entries = cache_entries(cache.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size(), 68u);
  EXPECT_EQ(fs::status(cache.path() + "/qz").permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string page = p.page("first");
  EXPECT_NE(page.find("picture=SHIP.PCC\r\npicturesize=8x4\r\npng=iVBORw0KGgo"), std::string::npos);

  const Outcome again = run_in(p.work, pf, {"build", "cafe.json", "../again"}, env);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(p.page("again"), page);

  // --no-cache neither reads nor makes a cache.
  TempDir unused;
  const Outcome without = run_in(p.work, pf, {"build", "--no-cache", "cafe.json", "../without"},
                                 {{"XDG_CACHE_HOME", unused.path()}});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.err, "");
  EXPECT_EQ(p.page("without"), page);
  EXPECT_EQ(names_in(unused.path()), std::vector<std::string>{});

  // A damaged entry.
  const std::string entry = cache.path() + "/qz/" + entries[0];
  std::string bytes = read_file(entry);
  bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x10);
  write_file(entry, bytes);
  const Outcome damaged = run_in(p.work, pf, {"build", "--strict", "cafe.json", "../damaged"}, env);
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_EQ(damaged.err, "projectfile: warning: picture cache " + cache.path() +
                             "/qz: " + entries[0] +
                             " is damaged (its PNG file does not match its checksum); its "
                             "picture is encoded anew\n");
  EXPECT_EQ(p.page("damaged"), page);
  const Outcome repaired = run_in(p.work, pf, {"build", "cafe.json", "../repaired"}, env);
  EXPECT_EQ(repaired.err, "");
  EXPECT_EQ(p.page("repaired"), page);

  // A cache folder that cannot be made.
  write_file(p.dir.file("a file"), "");
  const Outcome unmade = run_in(p.work, pf, {"build", "--strict", "cafe.json", "../unmade"},
                                {{"XDG_CACHE_HOME", p.dir.file("a file")}});
  ASSERT_EQ(unmade.status, 0) << unmade.err;
  EXPECT_EQ(unmade.err, "projectfile: warning: picture cache " + p.dir.file("a file") +
                            "/qz: can't create it (Not a directory); the pictures are not kept "
                            "for the next build\n");
  EXPECT_EQ(p.page("unmade"), page);

  // A full disk under the cache: nothing of the entry is left.
  TempDir full;
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  const Outcome no_room =
      run_in(p.work, pf, {"build", "cafe.json", "../no room"},
             {{"XDG_CACHE_HOME", full.path()},
              {"LD_PRELOAD", fault_shim_path()},
              {"QZ_FAULT_PATH", "*.qzc~*"},
              {"QZ_FAULT_WRITE", "1"},
              {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}});
  ASSERT_EQ(no_room.status, 0) << no_room.err;
  EXPECT_EQ(no_room.err, "projectfile: warning: picture cache " + full.path() +
                             "/qz: can't write in it (No space left on device); the pictures "
                             "are not kept for the next build\n");
  EXPECT_EQ(p.page("no room"), page);
  EXPECT_EQ(cache_entries(full.path()), std::vector<std::string>{});
}

// Two builds at once with one cache: each makes the page a build alone makes, and the cache
// holds every picture once, whole.
TEST(ProjectfileBuild, TwoBuildsAtOnceShareTheCache) {
  Project p;
  std::string hierarchy;
  for (int i = 0; i < 12; ++i) {
    const std::string name = std::string("PIC") + static_cast<char>('A' + i);
    write_file(p.work + "/" + name + ".PCC", small_pcx(i));
    hierarchy += std::string(i ? ",\n" : "") + R"(  {"wbs": ")" + static_cast<char>('A' + i) +
                 R"(", "item_name": "Item", "icon_file": ")" + name + R"("})";
  }
  write_file(p.work + "/many.json", "{\"hierarchy\": [\n" + hierarchy + "]}");
  const std::string pf = program_path("projectfile");
  const Outcome alone = run_in(p.work, pf, {"build", "--no-cache", "many.json", "../alone"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.out.find("Adding 12 pictures"), std::string::npos) << alone.out;

  TempDir cache;
  for (int round = 0; round < 3; ++round) {
    const Outcome both = run_in(
        p.work, "/bin/sh",
        {"-c", "\"$0\" build many.json ../one > /dev/null & \"$0\" build many.json ../two & wait",
         pf},
        {{"XDG_CACHE_HOME", cache.path()}});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err, "") << "round " << round;
    EXPECT_EQ(p.page("one"), p.page("alone")) << "round " << round;
    EXPECT_EQ(p.page("two"), p.page("alone")) << "round " << round;
    EXPECT_EQ(cache_entries(cache.path()).size(), 12u) << "round " << round << ": no temporary";
  }
}

}  // namespace
}  // namespace qz::testing
