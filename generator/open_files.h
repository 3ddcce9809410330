#pragma once

#include <memory>
#include <string>

#include "common/file_system.h"

// The project files the set-up opens and keeps open for the whole run.
namespace qz {

struct OpenFiles {
  std::unique_ptr<ReadFile> viewable_file;
  std::unique_ptr<ReadFile> hierarchy_file;
  std::unique_ptr<ReadFile> index_file;
  std::unique_ptr<WriteFile> main_output;
  std::string main_output_name;  // as built, for "Error writing" messages
};

}  // namespace qz
