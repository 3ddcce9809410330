#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file_system.h"

// Temporary runs of the index builders, in the current directory, named from "qzXXXXXX": the
// six X are the last six decimal digits of the process number; when that name is taken, the
// first of the six becomes 'a', then 'b', ... 'z', the first free one.
namespace qz {

struct TemporaryRun {
  std::string name;
  std::unique_ptr<WriteFile> file;
};

// The name made from the process number with `letter` ('\0' for none) in the first place.
std::string temporary_run_name(long process_id, char letter);

// Creates the first free name exclusively, never opening a file that already exists: a name
// found taken, or taken by the time it is created, passes to the next letter. When no name is
// free, prints no_name_message and stops with status 10; when a free name cannot be created,
// prints "Can't open NAME" and stops with status 10.
TemporaryRun create_temporary_run(FileSystem& fs, long process_id, std::string_view no_name_message,
                                  std::ostream& out);

}  // namespace qz
