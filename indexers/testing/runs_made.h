#pragma once

#include <set>
#include <string>
#include <vector>

namespace qz::testing {

// The calls of a MemoryFileSystem's log without the creations of a new file that found its
// name taken: a builder asks for a temporary name by creating it, so only a "create_new NAME"
// made while no file of that name existed made a run. The files that exist from the start
// are `existing`; files come by creations and go by "remove NAME".
inline std::vector<std::string> without_creations_refused(const std::vector<std::string>& calls,
                                                          std::set<std::string> existing = {}) {
  const std::string create = "create_new ";
  const std::string remove = "remove ";
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.rfind(create, 0) == 0 && !existing.insert(call.substr(create.size())).second) {
      continue;
    }
    if (call.rfind(remove, 0) == 0) existing.erase(call.substr(remove.size()));
    kept.push_back(call);
  }
  return kept;
}

// How many temporary runs the log shows made.
inline size_t runs_made(const std::vector<std::string>& calls) {
  size_t made = 0;
  for (const std::string& call : without_creations_refused(calls)) {
    made += call.rfind("create_new ", 0) == 0;
  }
  return made;
}

}  // namespace qz::testing
