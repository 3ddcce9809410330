/*
 * Looks up the text of a colour number in a fixed table.
 */
#include "generator/colour_names.h"

namespace qz {
namespace {

// Order matters: an entry's position is its colour number, so 9 gives LIGHTBLUE.
constexpr const char* kColourNames[16] = {
    "BLACK",    "BLUE",         "GREEN",       "CYAN",        "RED",        "MAGENTA",
    "BROWN",    "WHITE",        "GRAY",        "LIGHTBLUE",   "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "LIGHTYELLOW", "BRIGHTWHITE",
};

}  // namespace

std::string colour_name(int colour) {
  if (colour < 0 || colour > 15) return "";
  return kColourNames[colour];
}

}  // namespace qz
