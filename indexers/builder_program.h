#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "indexers/interrupt_cleanup.h"

// What both index builders do around their run: the run's endings become the exit status.
namespace qz {

using BuilderRun = std::function<int(const std::vector<std::string>& args, FileSystem& fs,
                                     std::ostream& out, long process_id)>;

// Runs `run` on `fs` and returns its exit status: the one it returns, or the one an ending
// deep inside it unwinds with. An exception that no part of the builder expected deletes the
// file being written (a partial index file or run must not stay), prints "Internal error: WHAT"
// and gives status 1.
int run_builder(const BuilderRun& run, const std::vector<std::string>& args,
                InterruptCleanupFileSystem& fs, std::ostream& out, long process_id);

}  // namespace qz
