// End-to-end runs of `projectfile build`: from a description or a project base name to
// OUTDIR/index.html with the real indexer and generator, and every way a step can fail, each
// of which names the step, ends with status 2 and leaves OUTDIR as it was.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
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

// Runs `program` (projectfile, or a copy of it) in `cwd`, standard error captured apart.
Outcome run_in(const std::string& cwd, const std::string& program,
               const std::vector<std::string>& args) {
  const std::string err_file = cwd + "/../stderr-" + std::to_string(::getpid()) + ".txt";
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" 2>\"$QZ_STDERR_FILE\"", program};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = cwd;
  options.env["QZ_STDERR_FILE"] = err_file;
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

// A project folder "work" with the description, its picture and document, and "out" beside.
struct Project {
  TempDir dir;
  std::string work = dir.file("work");
  Project() {
    fs::create_directory(work);
    write_file(work + "/cafe.json", kDescription);
    write_file(work + "/SHIP.PCC", tiny_pcx());
    write_file(work + "/LOG.TXT", "Day one.\r\n\tCalm.\r\n");
  }
  std::string page(const std::string& outdir = "out") const {
    return read_file(dir.file(outdir) + "/index.html");
  }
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
            (std::vector<std::string>{"out", "out/index.html", "work", "work/LOG.TXT",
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

TEST(ProjectfileBuild, AnEarlierBuildIsReplacedWhole) {
  Project p;
  fs::create_directory(p.dir.file("out"));
  write_file(p.dir.file("out") + "/index.html", "an earlier page");
  const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe.json", "../out/"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(p.page().find("<plaintext hidden>"), std::string::npos);
  EXPECT_EQ(names_in(p.dir.path()).size(), 6u) << "the earlier folder is gone";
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
// and the options as data lines at its end.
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
  EXPECT_EQ(page.substr(page.size() - 38), "idleseconds=0\r\ntouch=0\r\niconlabels=1\r\n");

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
  EXPECT_EQ(finished.substr(finished.size() - 39), "idleseconds=90\r\ntouch=1\r\niconlabels=0\r\n");
  // Nothing else differs: the generator's lines and the pictures and documents are the same.
  const auto without_options = [](std::string text) {
    text = text.substr(0, text.rfind("idleseconds="));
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
            "projectfile: cafe.json: page: idle_seconds: 0 (off) or from 30 to 86400 expected, "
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
                "picture data that stops short; the page shows its name instead\n"
                "projectfile: warning: work/cafe.json: document \"LOG.TXT\": not found; the page "
                "shows its name instead\n");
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
       {"projectfile: cafe.json: hierarchy item 1: wbs: text expected, got 1",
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
    fs::create_directory(p.dir.file("out"));
    write_file(p.dir.file("out") + "/index.html", "an earlier page");
    const Outcome r =
        run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
    EXPECT_EQ(r.status, 2) << c.name;
    std::string want;
    for (const auto& line : c.message) want += line + "\n";
    want += "projectfile: build: ../out is left as it was\n";
    EXPECT_EQ(r.err, want) << c.name;
    EXPECT_EQ(p.page(), "an earlier page") << c.name;
    EXPECT_EQ(names_in(p.dir.file("out")), std::vector<std::string>{"index.html"}) << c.name;
    for (const auto& name : names_in(p.dir.path())) {
      EXPECT_EQ(name.find(".build-"), std::string::npos) << c.name << ": " << name << " is left";
    }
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
// page of its own) is not deleted with the old OUTDIR: the old OUTDIR stays in place.
TEST(ProjectfileBuild, AFileAddedToOutdirMeanwhileKeepsTheOldOutdir) {
  Project p;
  ProgramFolder programs(
      p.dir, "real", "echo mine >../out/notes.txt; printf '<plaintext hidden>\\r\\n' >\"$1.qzs\"");
  fs::create_directory(p.dir.file("out"));
  write_file(p.dir.file("out") + "/index.html", "an earlier page");
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("projectfile: build: OUTDIR ../out now holds notes.txt, which build did "
                       "not make\nprojectfile: build: ../out is left as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(names_in(p.dir.file("out")), (std::vector<std::string>{"index.html", "notes.txt"}));
  EXPECT_EQ(p.page(), "an earlier page");
  EXPECT_EQ(read_file(p.dir.file("out") + "/notes.txt"), "mine\n");
  for (const auto& name : names_in(p.dir.path())) {
    EXPECT_EQ(name.find(".build-"), std::string::npos) << name << " is left";
  }
}

// From a base name, a project file that is missing (or a project that does not load) stops the
// copy, the first step.
TEST(ProjectfileBuild, AProjectThatCannotBeCopiedLeavesOutdirAsItWas) {
  for (const char* missing : {"cafe.qzh", "cafe.qzv", "cafe.qzg"}) {
    Project p;
    ASSERT_EQ(run_in(p.work, program_path("projectfile"), {"pack", "cafe.json", "cafe"}).status, 0);
    fs::remove(p.work + "/" + missing);
    fs::create_directory(p.dir.file("out"));
    write_file(p.dir.file("out") + "/index.html", "an earlier page");
    const Outcome r = run_in(p.work, program_path("projectfile"), {"build", "cafe", "../out"});
    EXPECT_EQ(r.status, 2) << missing;
    EXPECT_EQ(r.out, "Copying the project cafe\n") << missing;
    EXPECT_EQ(r.err, std::string("projectfile: build: can't open ") + missing +
                         "\nprojectfile: build: ../out is left as it was\n")
        << missing;
    EXPECT_EQ(p.page(), "an earlier page") << missing;
    for (const auto& name : names_in(p.dir.path())) {
      EXPECT_EQ(name.find(".build-"), std::string::npos) << missing << ": " << name << " is left";
    }
  }
}

// The last step fails too when the generator says it worked but left no application.
TEST(ProjectfileBuild, AGeneratorThatLeavesNoApplicationFailsTheLastStep) {
  Project p;
  ProgramFolder programs(p.dir, "real", "exit 0");
  fs::create_directory(p.dir.file("out"));
  write_file(p.dir.file("out") + "/index.html", "an earlier page");
  const Outcome r = run_in(p.work, programs.bin + "/projectfile", {"build", "cafe.json", "../out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("projectfile: build: can't open "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/project/cafe.qzs\nprojectfile: build: ../out is left as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("The application is"), std::string::npos) << r.out;
  EXPECT_EQ(p.page(), "an earlier page");
  for (const auto& name : names_in(p.dir.path())) {
    EXPECT_EQ(name.find(".build-"), std::string::npos) << name << " is left";
  }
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
    fs::create_directory(p.dir.file("out"));
    write_file(p.dir.file("out") + "/index.html", "an earlier page");
    RunOptions options;
    options.cwd = p.work;
    options.env["QZ_STARTED"] = p.dir.file("started");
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
    EXPECT_EQ(p.page(), "an earlier page") << "signal " << signal;
    for (const auto& name : names_in(p.dir.path())) {
      EXPECT_EQ(name.find(".build-"), std::string::npos) << signal << ": " << name << " is left";
    }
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

TEST(ProjectfileBuild, OutdirsThatBuildMustNotReplaceAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"the current folder",
       {"build", "cafe.json", "."},
       "OUTDIR . is the current folder or holds it; name a folder of its own"},
      {"a folder that holds the current one",
       {"build", "cafe.json", ".."},
       "OUTDIR .. is the current folder or holds it; name a folder of its own"},
      {"the folder of the description",
       {"build", "sub/d.json", "sub"},
       "OUTDIR sub holds sub/d.json, which replacing OUTDIR would delete; name a folder of its "
       "own"},
      {"a folder of other files",
       {"build", "cafe.json", "other"},
       "OUTDIR other holds notes.txt, which build did not make; name a new or empty folder"},
      {"a folder whose index.html is a folder",
       {"build", "cafe.json", "pages"},
       "OUTDIR pages holds index.html, which build did not make; name a new or empty folder"},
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
    fs::create_directory(p.work + "/other");
    write_file(p.work + "/other/notes.txt", "mine");
    fs::create_directories(p.work + "/pages/index.html");
    write_file(p.work + "/pages/index.html/notes.txt", "mine");
    const auto before = names_in(p.dir.path());
    const Outcome r = run_in(p.work, program_path("projectfile"), c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "projectfile: build: " + c.message + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(names_in(p.dir.path()), before) << c.name;
  }
}

}  // namespace
}  // namespace qz::testing
