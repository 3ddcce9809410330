#pragma once

#include <ostream>

#include "common/file_system.h"
#include "generator/generation_state.h"

// One generation run: the platform it runs on and the state it builds up.
namespace qz {

class DisplayService;

struct RunContext {
  FileSystem& fs;
  DisplayService& display;
  std::ostream& out;  // standard output: messages and the /debug trace
  GenerationState state;
};

}  // namespace qz
