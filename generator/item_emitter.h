#pragma once

#include "generator/run_context.h"

namespace qz {

// Emits the item of the current index entry: loads its records, makes sure its icon picture
// can be read, expands the fragment of its kind and advances the entry text to the next index
// entry. Returns whether the item took a slot of its row: a viewable entry and an item at its
// own rectangle take none.
bool emit_item(RunContext& ctx);

// The fragment ("qzproto.f07" .. "qzproto.f17") for the item, or "" for none. The icon
// picture check has run; `is_menu_key` tells whether the screen is a menu entry's own,
// `ends_in_zero` whether the entry text ends in '0'.
const char* item_fragment(const ItemState& item, bool is_menu_key, bool ends_in_zero);

}  // namespace qz
