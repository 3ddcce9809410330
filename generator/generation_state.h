#pragma once

#include "generator/geometry.h"
#include "generator/item_state.h"
#include "generator/layout_state.h"
#include "generator/output_state.h"
#include "generator/run_options.h"
#include "generator/screen_state.h"
#include "generator/settings.h"

// All values that the parts of one generation share, grouped by the concern that sets them.
// Everything is zero or empty when the run starts.
namespace qz {

struct GenerationState {
  RunOptions run;
  Settings settings;
  Geometry geometry;
  OutputState output;
  ScreenState screen;
  LayoutState layout;
  ItemState item;
};

}  // namespace qz
