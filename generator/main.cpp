#include <iostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/program_exit.h"
#include "generator/driver.h"
#include "generator/program_path.h"
#include "generator/real_display.h"
#include "generator/run_context.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program_path = qz::own_program_path(argc > 0 ? argv[0] : nullptr);
  qz::RealDisplay display;
  qz::RunContext ctx{qz::real_file_system(), display.service(), display.out(), {}};
  try {
    qz::run_generator(ctx, args, program_path);
  } catch (const qz::ProgramExit& e) {
    display.out().flush();
    return e.status;
  }
}
