#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generator/run_files.h"

// The widths that qzproto.f02 and qzproto.f18 give in their marker lines.
namespace qz {

// A marker line begins with the 13 characters "10         ,x".
bool is_marker_line(std::string_view line);

// The number of a marker line: the decimal digits between the first double quote from the
// line's fifth character on and the next double quote, built as a real. Nothing when either
// quote is missing, or when there is no digit or any other character between them.
std::optional<double> marker_number(std::string_view line);

// Reads the fragment, found in the program directory, up to its marker line and returns the
// line's number. A fragment that cannot be opened ("Error has occurred trying to open NAME")
// or has no usable marker line ("No marker line found in NAME") ends the run through the fatal
// pause.
double scan_marker(const RunFiles& files, const std::string& fragment_name);

}  // namespace qz
