#include "project_files.h"

#include "program_exit.h"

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

void print_write_error(std::ostream& out, const std::string& name) {
  out << "Error writing " << name << "\n\n";
  out.flush();
}

}  // namespace qz
