#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/display/display_service.h"

// What an interactive run shows: the progress window while the application is generated and
// the damaged-files alert, with their texts and places on the screen.
namespace qz {

inline constexpr std::string_view kProgressText = "Generating Application: ...";
inline constexpr std::string_view kAlertLine1 =
    "Your Viewable Item (            ) and Hierarchy (            ) have";
inline constexpr std::string_view kAlertLine2 =
    "become currupted.  Restore these files from your most recent backup";
inline constexpr std::string_view kAlertLine3 = "                    (Press ESCAPE to continue.)";
inline constexpr std::string_view kButtonLabel = " ESCAPE ";
inline constexpr int kButtonRow = 23;
inline constexpr int kButtonColumn = 70;
inline constexpr std::string_view kPausePrompt = "Press any key to continue:   \b\b";

// Row and column of the progress text, inside the progress window.
inline constexpr int kProgressTextRow = 4;
inline constexpr int kProgressTextColumn = 11;

// The progress window: row 1, column 1, the progress text's length + 11 wide, 6 high.
WindowRect progress_window_rect();
// The alert window, centred on a screen of text_rows x text_columns cells.
WindowRect alert_window_rect(int text_rows, int text_columns);

// Bytes of the save buffer for a display depth factor: W x factor x 8, W being the larger
// of 6 x (progress text length) + 66 and 7 x (longest alert line) + 91. Negative for a
// negative factor.
int64_t save_buffer_bytes(int16_t display_depth_factor);

// Hands the size of the save buffer the run has allocated to the display service and shows
// the progress window with its text.
void open_progress_window(DisplayService& display, size_t save_buffer_size);

}  // namespace qz
