#pragma once

// One generation of a project of the project fuzz target, in this process: the input is the
// three project files, an index file and two template fragments, cut by the part marker in
// this order: control bytes, hierarchy file, viewable item file, settings file, index file,
// fragment A, fragment B. The control bytes choose which fragments A and B are (qzproto.f01 to
// qzproto.f19, by the second and third byte) and whether the interactive run also traces with
// /debug (bit 1 of the first); the other fragments are small fixed ones that use every code.
// Used by the fuzz target and by the replay of its corpus.
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/driver.h"

namespace qz::fuzzing {

inline std::string fragment_name(int n) {
  const std::string digits = std::to_string(n);
  return "qzproto.f" + (n < 10 ? "0" + digits : digits);
}

// The fixed fragments: every one writes its name, the item fragments and the rows use the
// layout and record codes, f02 and f18 carry their marker lines.
inline std::string fixed_fragment(int n) {
  std::string text = "1   " + fragment_name(n) + "\r\n";
  if (n == 2 || n == 18) text += "10         ,x\"10\"\r\n";
  if (n == 4 || n == 5) text += "1!  \r\n1#  \r\n1%  \r\n1&  \r\n1@  \r\n1\"  \r\n2'  \r\n";
  if (n >= 7 && n <= 17) text += code_fragment(kRecordCodes);
  if (n == 6) text += "0   8\r\n";
  return text;
}

// One generation of the project: how it ended and what it wrote and showed.
struct Generation {
  int status = -1;
  std::string out;
  std::map<std::string, std::string> outputs;  // P.qzs, P.qzt, P.ERR as written
  std::vector<std::string> calls;              // of the display service, as traced
};

inline Generation generate(const std::vector<std::string>& parts, int fragment_a, int fragment_b,
                           bool spawned, bool debug) {
  MemoryRun run(spawned, 256 << 10);
  qz::testing::MemoryFileSystem& fs = run.fs;
  fs.files["P.qzh"] = parts[1];
  fs.files["P.qzv"] = parts[2];
  fs.files["P.qzg"] = parts[3];
  fs.files["P.qze"] = parts[4];
  for (int n = 1; n <= 19; ++n) fs.files["prog/" + fragment_name(n)] = fixed_fragment(n);
  // Two icon pictures that can be read, one too short.
  fs.files["ANCHOR.PCC"] = testing::pcx_header(64, 48);
  fs.files["MAP.PCC"] = testing::pcx_header(200, 120);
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
  g.calls = run.display.calls;
  for (const char* f : {"P.qzs", "P.qzt", "P.ERR"}) {
    const auto it = fs.files.find(f);
    if (it != fs.files.end()) g.outputs[f] = it->second;
  }
  return g;
}

// What the control bytes of a project input choose.
struct ProjectControl {
  bool debug = false;
  int fragment_a = 1;
  int fragment_b = 1;
};

inline ProjectControl project_control(const std::string& control) {
  const auto control_byte = [&control](size_t i) {
    return i < control.size() ? static_cast<unsigned char>(control[i]) : 0;
  };
  ProjectControl c;
  c.debug = control_byte(0) & 2;
  c.fragment_a = 1 + control_byte(1) % 19;
  c.fragment_b = 1 + control_byte(2) % 19;
  return c;
}

}  // namespace qz::fuzzing
