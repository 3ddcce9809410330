/*
 * Builds candidate run names and creates the first one that can be had. A candidate is passed over
 * when it is the caller's open run, when a lookup finds it, or when it turns up after a refused
 * creation. Flags kept between calls spare later lookups.
 */
#include "indexers/temporary_run.h"

#include "common/process_number_name.h"
#include "common/program_exit.h"
#include "common/project_files.h"
#include "indexers/exit_status.h"

namespace qz {

std::string temporary_run_name(long process_id, char letter) {
  return "qz" + process_number_tag(process_id, letter);
}

TemporaryRun TemporaryRunNames::create(std::string_view open_run) {
  for (size_t i = 0; i < kNames; ++i) {
    // Index 0 means digits alone, 1 gives 'a' and 26 gives 'z'.
    const char letter = i == 0 ? '\0' : static_cast<char>('a' + i - 1);
    std::string name = temporary_run_name(process_id_, letter);
    if (name == open_run) continue;
    if (!no_other_spelling_[i]) {
      if (fs_.exists(name)) continue;
      // Set only after a lookup finds nothing, so a taken name is looked up again next call.
      no_other_spelling_[i] = true;
    }
    if (auto file = fs_.create_new_exact(name)) return {std::move(name), std::move(file)};
    if (fs_.exists(name)) continue;  // there already, or made by someone else in between
    stop_cant_open(out_, name);
  }
  out_ << no_name_message_;
  out_.flush();
  throw ProgramExit{builder_exit::kFileError};
}

TemporaryRun create_temporary_run(FileSystem& fs, long process_id, std::string_view no_name_message,
                                  std::ostream& out) {
  return TemporaryRunNames(fs, process_id, no_name_message, out).create();
}

}  // namespace qz
