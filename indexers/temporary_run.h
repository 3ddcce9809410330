#pragma once

#include <array>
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

// The names of one builder run's temporary runs. A name is taken when a file or link of that
// name exists, in any spelling of its letters (as the DOS lookup finds files). The exclusive
// creation answers for the exact name by itself; the other spellings are looked for once for
// each name, the first time the name is found free of them, since this program makes no file
// of another spelling itself. A name that another spelling takes is looked at again each time.
class TemporaryRunNames {
 public:
  TemporaryRunNames(FileSystem& fs, long process_id, std::string_view no_name_message,
                    std::ostream& out)
      : fs_(fs), process_id_(process_id), no_name_message_(no_name_message), out_(out) {}

  // Creates the first free name exclusively, never opening a file that already exists: a name
  // found taken, or taken by the time it is created, passes to the next letter. When no name is
  // free, prints the no-name message and stops with status 10; when a free name cannot be
  // created, prints "Can't open NAME" and stops with status 10. `open_run` names the run the
  // caller has open for reading (empty for none): it is there, so its name is taken without a
  // look.
  TemporaryRun create(std::string_view open_run = {});

 private:
  static constexpr size_t kNames = 27;  // the digits alone, then 'a' to 'z'

  FileSystem& fs_;
  long process_id_;
  std::string_view no_name_message_;
  std::ostream& out_;
  // The names found free of every spelling once: from then on only the exact name takes them.
  std::array<bool, kNames> no_other_spelling_{};
};

// One temporary run created as TemporaryRunNames::create creates it.
TemporaryRun create_temporary_run(FileSystem& fs, long process_id, std::string_view no_name_message,
                                  std::ostream& out);

}  // namespace qz
