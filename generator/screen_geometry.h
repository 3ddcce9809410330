#pragma once

#include "common/settings_record.h"
#include "generator/generation_state.h"

// The target screen's text grid and the bands of its layout, derived from the settings.
namespace qz {

// text_columns and text_rows: the screen size in 8 x 8 cells, truncated; text_rows_fraction:
// the leftover pixel rows as a fraction of a cell, in single precision.
void set_text_grid(Geometry& geometry, const Settings& settings);

// The layout bands, from the text grid and the marker numbers of qzproto.f02 (w02) and
// qzproto.f18 (w18): the left edges of fields w02 and w18 columns wide that end at the right
// screen edge, and a band of three quarters of a text row above and below the middle of the
// last but one text row (the last one when more than half a row of pixels is left over).
// Computed in double precision and stored in single precision.
void set_layout_bands(Geometry& geometry, double w02, double w18);

}  // namespace qz
