#pragma once

#include <string>
#include <vector>

// Puts finished files in place of the files they replace, all of them or none.
namespace qz::projectfile {

struct Replacement {
  std::string temporary;  // a complete file, written beside its target
  std::string target;
};

class FileReplacer {
 public:
  virtual ~FileReplacer() = default;
  // Moves every temporary file onto its target, replacing a target that exists. When one cannot
  // be moved, the targets moved so far are put back as they were (removed again when they did
  // not exist before), `failed_target` names the target that could not be replaced, and the
  // result is false; temporary files not yet moved are left for discard().
  virtual bool replace_all(const std::vector<Replacement>& replacements,
                           std::string& failed_target) = 0;
  // Removes a temporary file that will not be used; a name that is gone is no fault.
  virtual void discard(const std::string& temporary) = 0;
};

// Replaces files on the machine's file system. Names are taken as the file layer creates new
// files: backslashes become slashes, letter case is kept.
FileReplacer& real_file_replacer();

}  // namespace qz::projectfile
