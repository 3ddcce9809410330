#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/display/display_service.h"
#include "generator/generation_state.h"
#include "generator/run_context.h"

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
// The alert window, centred on the screen of text_rows x text_columns cells.
WindowRect alert_window_rect(const Geometry& geometry);

// Bytes of the save buffer for a display depth factor: W x factor x 8, W being the larger
// of 6 x (progress text length) + 66 and 7 x (longest alert line) + 91. Negative for a
// negative factor.
int64_t save_buffer_bytes(int16_t display_depth_factor);

// Allocates the save buffer, hands it to the display service and shows the progress window
// with its text. When the buffer cannot be allocated: "Not enough memory", status 1.
void show_progress_window(RunContext& ctx);

// Gives the save buffer back; nothing happens when none is held.
void release_save_buffer(ProgressWindow& progress);

}  // namespace qz
