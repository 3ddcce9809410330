#include "indexers/temporary_run.h"

#include "common/process_number_name.h"
#include "common/program_exit.h"
#include "common/project_files.h"
#include "indexers/exit_status.h"

namespace qz {

std::string temporary_run_name(long process_id, char letter) {
  return "qz" + process_number_tag(process_id, letter);
}

TemporaryRun create_temporary_run(FileSystem& fs, long process_id, std::string_view no_name_message,
                                  std::ostream& out) {
  for (int i = -1; i < 26; ++i) {
    const char letter = i < 0 ? '\0' : static_cast<char>('a' + i);
    std::string name = temporary_run_name(process_id, letter);
    if (fs.exists(name)) continue;
    if (auto file = fs.create_new(name)) return {std::move(name), std::move(file)};
    if (fs.exists(name)) continue;  // made by someone else in between
    stop_cant_open(out, name);
  }
  out << no_name_message;
  out.flush();
  throw ProgramExit{builder_exit::kFileError};
}

}  // namespace qz
