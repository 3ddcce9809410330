#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/program_runner.h"
#include "tools/projectfile/projectfile_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qz::projectfile::run_projectfile(
      args, qz::real_file_system(), qz::projectfile::real_file_replacer(), std::cout, std::cerr,
      &qz::projectfile::real_program_runner());
}
