// A project's files from outside through `projectfile dump`: the input is a hierarchy file, a
// viewable item file, a settings file and an index file (in either form, or none when that
// part is missing), cut by the part marker. Files that pack would refuse (a viewable number
// past the last item, a text that fills its field) dump all the same; a dump that packs keeps
// what it shows: the packed files dump to the same description.
#include <sstream>

#include "common/testing/memory_file_system.h"
#include "fuzz/fuzz_input.h"
#include "tools/projectfile/projectfile_command.h"
#include "tools/projectfile/testing/memory_file_replacer.h"

namespace {

using qz::fuzzing::check;
using qz::testing::MemoryFileSystem;

int command(MemoryFileSystem& fs, const std::vector<std::string>& args, std::string& out,
            std::string& err) {
  qz::projectfile::testing::MemoryFileReplacer replacer(fs);
  std::ostringstream o, e;
  const int status = qz::projectfile::run_projectfile(args, fs, replacer, o, e);
  out = o.str();
  err = e.str();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = qz::fuzzing::split_parts(data, size, 3);
  MemoryFileSystem fs;
  fs.files["P.qzh"] = parts[0];
  fs.files["P.qzv"] = parts[1];
  fs.files["P.qzg"] = parts[2];
  if (parts.size() > 3) fs.files["P.qze"] = parts[3];
  std::string dumped, err;
  const int status = command(fs, {"dump", "P"}, dumped, err);
  check(status == 0 || status == 2, "dump ends with 0 or 2");
  if (status != 0 || !err.empty()) return 0;

  MemoryFileSystem again;
  again.files["d.json"] = dumped;
  std::string out;
  const int packed = command(again, {"pack", "d.json", "P"}, out, err);
  check(packed == 0 || packed == 2, "pack ends with 0 or 2");
  if (packed != 0) return 0;
  if (fs.files.count("P.qze")) again.files["P.qze"] = fs.files["P.qze"];
  std::string redumped;
  check(command(again, {"dump", "P"}, redumped, err) == 0, "a packed dump dumps");
  check(redumped == dumped, "what a dump shows, pack keeps");
  return 0;
}
