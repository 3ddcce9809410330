// A whole small project from outside through a generation in this process: the input is the
// three project files, an index file and two template fragments, cut by the part marker in
// this order: control bytes, hierarchy file, viewable item file, settings file, index file,
// fragment A, fragment B. The control bytes choose which fragments A and B are (qzproto.f01 to
// qzproto.f19, by the second and third byte) and whether the interactive run also traces with
// /debug (bit 1 of the first); the other fragments are small fixed ones that use every code.
// Each project is generated in a spawned and in an interactive run, on a MemoryFileSystem with
// a display service that records its calls; the two must end alike and write the same files.
#include <map>

#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/driver.h"

namespace {

using qz::fuzzing::check;

std::string fragment_name(int n) {
  const std::string digits = std::to_string(n);
  return "qzproto.f" + (n < 10 ? "0" + digits : digits);
}

// The fixed fragments: every one writes its name, the item fragments and the rows use the
// layout and record codes, f02 and f18 carry their marker lines.
std::string fixed_fragment(int n) {
  std::string text = "1   " + fragment_name(n) + "\r\n";
  if (n == 2 || n == 18) text += "10         ,x\"10\"\r\n";
  if (n == 4 || n == 5) text += "1!  \r\n1#  \r\n1%  \r\n1&  \r\n1@  \r\n1\"  \r\n2'  \r\n";
  if (n >= 7 && n <= 17) text += qz::fuzzing::code_fragment(qz::fuzzing::kRecordCodes);
  if (n == 6) text += "0   8\r\n";
  return text;
}

// One generation of the project; returns its exit status.
struct Generation {
  int status = -1;
  std::string out;
  std::map<std::string, std::string> outputs;  // P.qzs, P.qzt, P.ERR as written
};

Generation generate(const std::vector<std::string>& parts, int fragment_a, int fragment_b,
                    bool spawned, bool debug) {
  qz::fuzzing::MemoryRun run(spawned, 256 << 10);
  qz::testing::MemoryFileSystem& fs = run.fs;
  fs.files["P.qzh"] = parts[1];
  fs.files["P.qzv"] = parts[2];
  fs.files["P.qzg"] = parts[3];
  fs.files["P.qze"] = parts[4];
  for (int n = 1; n <= 19; ++n) fs.files["prog/" + fragment_name(n)] = fixed_fragment(n);
  // Two icon pictures that can be read, one too short.
  fs.files["ANCHOR.PCC"] = qz::fuzzing::picture_header(64, 48);
  fs.files["MAP.PCC"] = qz::fuzzing::picture_header(200, 120);
  fs.files["FERRY.PCC"] = "short";
  fs.files["prog/" + fragment_name(fragment_a)] = parts[5];
  fs.files["prog/" + fragment_name(fragment_b)] = parts[6];

  // Run from scratch, as main does: the state is all zero.
  qz::RunContext ctx{run.disk, run.display, run.out, {}};
  std::vector<std::string> args = {"P"};
  if (spawned) args.push_back("/SPAWNED");
  if (debug) args.push_back("/debug");
  Generation g;
  try {
    g.status = qz::run_generator(ctx, args, "prog/generator");
  } catch (const qz::ProgramExit& e) {
    g.status = e.status;
  }
  g.out = run.out.str();
  for (const char* f : {"P.qzs", "P.qzt", "P.ERR"}) {
    const auto it = fs.files.find(f);
    if (it != fs.files.end()) g.outputs[f] = it->second;
  }
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = qz::fuzzing::split_parts(data, size, 7);
  const std::string& control = parts[0];
  const auto control_byte = [&control](size_t i) {
    return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
  };
  const bool debug = control_byte(0) & 2;
  const int fragment_a = 1 + control_byte(1) % 19;
  const int fragment_b = 1 + control_byte(2) % 19;

  // A spawned run and an interactive one write the same files and print the same lines; they
  // differ only in what the display service shows.
  const Generation spawned = generate(parts, fragment_a, fragment_b, true, false);
  check(spawned.status == 0 || spawned.status == 1 || spawned.status == 2 || spawned.status == 10,
        "a generation ends with 0, 1, 2 or 10");
  const Generation interactive = generate(parts, fragment_a, fragment_b, false, debug);
  check(interactive.status == spawned.status, "both kinds of run end alike");
  check(interactive.outputs == spawned.outputs, "both kinds of run write the same files");
  if (!debug) check(interactive.out == spawned.out, "both kinds of run print the same");
  return 0;
}
