#pragma once

#include "common/settings_record.h"
#include "generator/entry_state.h"
#include "generator/geometry.h"
#include "generator/item_state.h"
#include "generator/layout_state.h"
#include "generator/open_files.h"
#include "generator/output_state.h"
#include "generator/progress_state.h"
#include "generator/run_options.h"
#include "generator/screen_state.h"

// All values that the parts of one generation share, grouped by the concern that sets them.
// Everything is zero or empty when the run starts.
namespace qz {

struct GenerationState {
  RunOptions run;
  OpenFiles files;
  EntryState entry;
  Settings settings;
  Geometry geometry;
  OutputState output;
  ScreenState screen;
  LayoutState layout;
  ItemState item;
  ProgressState progress;
};

}  // namespace qz
