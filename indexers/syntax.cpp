/*
 * Prints the usage line, with an empty program name for empty args, and returns the status.
 */
#include "indexers/syntax.h"

#include "indexers/exit_status.h"

namespace qz {

int print_syntax(std::ostream& out, const std::vector<std::string>& args) {
  out << "SYNTAX:   " << (args.empty() ? std::string() : args[0]) << " <FILENAME>\n\n";
  out.flush();
  return builder_exit::kSyntax;
}

}  // namespace qz
