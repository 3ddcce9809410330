// A whole small project from outside through a generation in this process: the input is the
// three project files, an index file and two template fragments, cut by the part marker in
// this order: control bytes, hierarchy file, viewable item file, settings file, index file,
// fragment A, fragment B. The control bytes choose which fragments A and B are (qzproto.f01 to
// qzproto.f19, by the second and third byte) and whether the interactive run also traces with
// /debug (bit 1 of the first); the other fragments are small fixed ones that use every code.
// Each project is generated in a spawned and in an interactive run, on a MemoryFileSystem with
// a display service that records its calls; the two must end alike and write the same files.
#include "fuzz/project_run.h"

using qz::fuzzing::check;
using qz::fuzzing::generate;
using qz::fuzzing::Generation;
using qz::fuzzing::project_control;
using qz::fuzzing::ProjectControl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = qz::fuzzing::split_parts(data, size, 7);
  const ProjectControl c = project_control(parts[0]);

  // A spawned run and an interactive one write the same files and print the same lines; they
  // differ only in what the display service shows.
  const Generation spawned = generate(parts, c.fragment_a, c.fragment_b, true, false);
  check(spawned.status == 0 || spawned.status == 1 || spawned.status == 2 || spawned.status == 10,
        "a generation ends with 0, 1, 2 or 10");
  const Generation interactive = generate(parts, c.fragment_a, c.fragment_b, false, c.debug);
  check(interactive.status == spawned.status, "both kinds of run end alike");
  check(interactive.outputs == spawned.outputs, "both kinds of run write the same files");
  if (!c.debug) check(interactive.out == spawned.out, "both kinds of run print the same");
  return 0;
}
