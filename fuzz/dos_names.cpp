// File names from outside as the file layer looks them up, the DOS way: icon picture names
// come from the records, project base names from the command line. The input is a name,
// looked up in a fixed folder whose files and folders differ only in letter case (names that
// begin with '/' are left out: they would search the machine's own folders). A name that is
// found must exist, and must match the name component by component regardless of case.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/dos_name.h"
#include "common/file_system.h"
#include "fuzz/fuzz_input.h"

namespace {

using qz::fuzzing::check;

std::string g_folder;

// Made once, the current folder of the run, removed when the fuzzer ends.
void make_folder() {
  char tmpl[] = "/tmp/qz-dos-names-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir || ::chdir(dir) != 0) std::abort();
  g_folder = dir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  });
  for (const char* d : {"Pics", "PICS", "pics", "Pics/Sub", "Pics/SUB", "PICS/sub", "a", "A", "a/a",
                        "a/A", "A/a", "A/A"}) {
    std::filesystem::create_directory(d);
  }
  for (const char* f : {"Pics/Logo.pcc", "PICS/LOGO.PCC", "pics/logo.PCC", "Pics/Sub/x",
                        "PICS/sub/X", "P.qzh", "p.QZH", "a/a/f", "A/A/F"}) {
    std::ofstream(f) << "x";
  }
}

// Equal regardless of ASCII letter case.
bool same_letters(char a, char b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(a) == lower(b);
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path + "/") {
    if (c != '/') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string::npos) return 0;  // no C name holds one
  const std::string posix = qz::dos_to_posix(name);
  if (!posix.empty() && posix[0] == '/') return 0;

  if (const auto found = qz::find_dos_file(name)) {
    struct stat st;
    check(::lstat(found->c_str(), &st) == 0, "a name found exists");
    // Only letter case may differ, component by component, when the name is not found as it
    // is (empty components, from doubled or trailing slashes, do not count).
    if (*found != posix) {
      const auto a = components(*found);
      const auto b = components(posix);
      check(a.size() == b.size(), "a name found has the name's components");
      for (size_t i = 0; i < a.size(); ++i) {
        check(a[i].size() == b[i].size(), "a name found differs in letter case only");
        for (size_t j = 0; j < a[i].size(); ++j) {
          check(same_letters(a[i][j], b[i][j]), "a name found differs in letter case only");
        }
      }
    }
  }
  qz::resolve_dos_name(name);
  qz::FileSystem& fs = qz::real_file_system();
  if (auto file = fs.open_read(name)) {
    char buf[4];
    file->read(buf, sizeof buf);
  }
  fs.exists(name);
  return 0;
}
