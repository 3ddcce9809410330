#pragma once

#include <string>

namespace qz {

// The name of colour number 0 .. 15 in the generated text ("BLACK" .. "BRIGHTWHITE"); an
// empty text for any other number, so that nothing is written for it.
std::string colour_name(int colour);

}  // namespace qz
