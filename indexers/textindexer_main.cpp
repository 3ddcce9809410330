#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/signal_cleanup.h"
#include "indexers/builder_program.h"
#include "indexers/interrupt_cleanup.h"
#include "indexers/textindexer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // A partial index file or run is deleted when a signal ends the program.
  qz::install_signal_cleanup();
  qz::InterruptCleanupFileSystem fs(qz::real_file_system());
  return qz::run_builder(qz::run_textindexer, args, fs, std::cout, static_cast<long>(::getpid()));
}
