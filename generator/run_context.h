#pragma once

#include <ostream>

#include "common/file_system.h"
#include "generator/endings.h"
#include "generator/generation_state.h"
#include "generator/run_files.h"

// One generation run: the platform it runs on and the state it builds up.
namespace qz {

class DisplayService;

struct RunContext {
  FileSystem& fs;
  DisplayService& display;
  std::ostream& out;  // standard output: messages and the /debug trace
  GenerationState state;

  // The parts of the run that the endings met inside it read.
  Endings endings() { return {display, out, state.run, state.progress, state.setup.geometry}; }
  // The parts of the run that the fragments and the output files reach.
  RunFiles run_files() { return {fs, state.run, endings(), state.output, state.fragment_lines}; }
};

}  // namespace qz
