#pragma once

#include <string>

// Names of files a program makes for itself carry six characters from its process number: the
// last six decimal digits, zero-padded, with the first of them replaced by `letter` ('a' to 'z')
// when the plain name is taken ('\0': none), so a program can look for a free name in order.
namespace qz {

std::string process_number_tag(long process_id, char letter);

}  // namespace qz
