#include "project_files.h"

#include "program_exit.h"
#include "signal_cleanup.h"

namespace qz {

void stop_cant_open(std::ostream& out, const std::string& name) {
  out << "Can't open " << name << "\n\n";
  out.flush();
  throw ProgramExit{kStatusFileError};
}

std::unique_ptr<ReadFile> open_project_file_or_stop(FileSystem& fs, const std::string& name,
                                                    std::ostream& out) {
  auto file = fs.open_read(name);
  if (!file) stop_cant_open(out, name);
  return file;
}

std::unique_ptr<WriteFile> replace_project_file_or_stop(FileSystem& fs, const std::string& name,
                                                        std::ostream& out) {
  auto file = fs.replace(name);
  if (!file) stop_cant_open(out, name);
  return file;
}

bool put_project_file_in_place(WriteFile& file) {
  // Only the move is made while the signals are held back: writing out the last block may take
  // a while, and a signal meanwhile still finds the run unfinished.
  return file.close() && make_final_move([&] { return file.commit(); });
}

void print_write_error(std::ostream& out, const std::string& name) {
  out << "Error writing " << name << "\n\n";
  out.flush();
}

}  // namespace qz
