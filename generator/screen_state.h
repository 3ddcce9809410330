#pragma once

#include <cstdint>

// The screen being generated: its number, its page within a group, and its rows.
namespace qz {

inline constexpr int kMaxRows = 25;

struct ScreenState {
  int16_t screen_number = 0;
  int16_t page_number = 0;
  bool screen_has_document = false;
  float row_heights[kMaxRows] = {};
};

}  // namespace qz
