#pragma once

#include <ostream>
#include <string>
#include <vector>

// The answer of both index builders to a command line without exactly one argument.
namespace qz {

// Prints "SYNTAX:   PROGRAM <FILENAME>" with the program's path as given (args[0]) and
// returns exit status 1.
int print_syntax(std::ostream& out, const std::vector<std::string>& args);

}  // namespace qz
