#pragma once

#include <cstdint>

// The grid of the screen being planned: rows, slots and gaps.
namespace qz {

struct LayoutState {};

}  // namespace qz
