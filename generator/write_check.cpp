/*
 * Lets a good write pass; otherwise prints the error first, then pauses fatally.
 */
#include "generator/write_check.h"

#include "common/project_files.h"
#include "generator/endings.h"

namespace qz {

void check_written(RunContext& ctx, bool ok, const std::string& name) {
  if (ok) return;
  print_write_error(ctx.out, name);
  fatal_pause(ctx);
}

}  // namespace qz
