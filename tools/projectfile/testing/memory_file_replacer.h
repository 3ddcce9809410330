/*
 * Does the work of a FileReplacer on the map of an in-memory file system, which the test keeps and
 * can inspect afterwards. A call to replace_all either moves every temporary onto its target or
 * puts the targets back as they were.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/testing/memory_file_system.h"
#include "tools/projectfile/file_replacer.h"

// Replaces files of a MemoryFileSystem; the replacement numbered `fail_at` (from 1) fails, as a
// rename onto a directory would, and the earlier ones are put back.
namespace qz::projectfile::testing {

class MemoryFileReplacer : public FileReplacer {
 public:
  // Keeps a reference, so the file system must outlive the replacer. With the default 0 no
  // replacement is made to fail, since the count starts at 1.
  explicit MemoryFileReplacer(qz::testing::MemoryFileSystem& fs, size_t fail_at = 0)
      : fs_(fs), fail_at_(fail_at) {}

  std::vector<std::string> discarded;

  bool replace_all(const std::vector<Replacement>& replacements,
                   std::string& failed_target) override {
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (size_t i = 0; i < replacements.size(); ++i) {
      const auto& r = replacements[i];
      // A temporary that does not exist fails in the same way as the chosen number. With fail_at 2
      // and three replacements, the first is undone and the third is never tried.
      if (i + 1 == fail_at_ || !fs_.files.count(r.temporary)) {
        // Goes backwards so that a target named twice ends with its oldest content, which was
        // saved first.
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
          if (it->second) {
            fs_.files[it->first] = *it->second;
          } else {
            // No saved content means the target did not exist before, which is different from an
            // empty file.
            fs_.files.erase(it->first);
          }
        }
        failed_target = r.target;
        return false;
      }
      const auto old = fs_.files.find(r.target);
      before.emplace_back(r.target, old == fs_.files.end()
                                        ? std::nullopt
                                        : std::optional<std::string>(old->second));
      fs_.files[r.target] = fs_.files[r.temporary];
      fs_.files.erase(r.temporary);
    }
    return true;
  }

  void discard(const std::string& temporary) override {
    discarded.push_back(temporary);
    fs_.files.erase(temporary);
  }

 private:
  qz::testing::MemoryFileSystem& fs_;
  size_t fail_at_;
};

}  // namespace qz::projectfile::testing
