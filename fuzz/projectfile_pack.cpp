// Project descriptions from outside through `projectfile pack`: the input is the JSON text.
// The command packs it into a project in memory (or refuses it, writing nothing); a project it
// packs is dumped again, and the dump packs into the same files, byte for byte.
#include <sstream>

#include "common/testing/memory_file_system.h"
#include "fuzz/fuzz_input.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/description_writer.h"
#include "tools/projectfile/project_loader.h"
#include "tools/projectfile/projectfile_command.h"
#include "tools/projectfile/testing/memory_file_replacer.h"

namespace {

using qz::fuzzing::check;
using qz::testing::MemoryFileSystem;

constexpr const char* kProjectFiles[] = {"P.qzh", "P.qzv", "P.qzg"};

int command(MemoryFileSystem& fs, const std::vector<std::string>& args, std::string& out) {
  qz::projectfile::testing::MemoryFileReplacer replacer(fs);
  std::ostringstream o, e;
  const int status = qz::projectfile::run_projectfile(args, fs, replacer, o, e);
  out = o.str();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MemoryFileSystem fs;
  fs.files["d.json"] = text;
  std::string out;
  const int status = command(fs, {"pack", "d.json", "P"}, out);
  check(status == 0 || status == 2, "pack ends with 0 or 2");
  if (status != 0) {
    // A refused description writes nothing.
    check(fs.files.size() == 1, "a refused description leaves no file");
    return 0;
  }
  check(fs.files.size() == 4, "pack writes the three project files and nothing else");

  // What pack wrote, dumped and packed again, gives the same files.
  std::string dumped;
  check(command(fs, {"dump", "P"}, dumped) == 0, "a packed project dumps");
  MemoryFileSystem again;
  again.files["d.json"] = dumped;
  std::string ignored;
  check(command(again, {"pack", "d.json", "P"}, ignored) == 0, "a dump packs");
  for (const char* f : kProjectFiles) {
    check(again.files[f] == fs.files[f], "dump then pack gives the same files");
  }
  return 0;
}
