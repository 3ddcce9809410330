#pragma once

#include <string>

#include "generator/icon_size.h"
#include "generator/run_files.h"
#include "generator/substitution_codes.h"

namespace qz {

// Copies template fragment `fragment_name` ("qzproto.f01" .. "qzproto.f19"), found in the
// program directory, line by line into the main output file or the screen side file, with
// the values its lines ask for, as `view` gives them. A fragment that cannot be opened ends
// the run through the fatal pause.
void expand_fragment(const RunFiles& files, const FragmentView& view,
                     const std::string& fragment_name);

// The value of `code` for the fragment line `line` (as read, without its line end), computed
// from `view` at this moment. Besides the codes that look a value up, four act: "." and "0"
// cut `line` at its quoted number; "K" with an empty second extra text rewrites it; ";"
// measures the current item's icon into `icon`, the icon measurement of the current expansion,
// which "<", "=" and ">" read.
CodeResult code_value(const RunFiles& files, const FragmentView& view, char code, std::string& line,
                      IconSize& icon);

}  // namespace qz
