/*
 * Maps a run's three endings, a return, a ProgramExit or any other exception, to an exit status;
 * only the last kind removes the file being written.
 */
#include "indexers/builder_program.h"

#include <exception>

#include "common/program_exit.h"
#include "indexers/exit_status.h"

namespace qz {
namespace {

int end_after_internal_error(InterruptCleanupFileSystem& fs, std::ostream& out, const char* what) {
  fs.remove_file_being_written();
  out << "Internal error: " << what << "\n\n";
  out.flush();
  return builder_exit::kInternalError;
}

}  // namespace

int run_builder(const BuilderRun& run, const std::vector<std::string>& args,
                InterruptCleanupFileSystem& fs, std::ostream& out, long process_id) {
  try {
    return run(args, fs, out, process_id);
  } catch (const ProgramExit& exit) {
    out.flush();
    return exit.status;
  } catch (const std::exception& e) {
    return end_after_internal_error(fs, out, e.what());
  } catch (...) {
    // A thrown value of another type, such as an int, carries no text to print.
    return end_after_internal_error(fs, out, "unknown exception");
  }
}

}  // namespace qz
