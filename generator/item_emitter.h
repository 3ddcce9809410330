#pragma once

#include <optional>
#include <string>

#include "generator/generation_state.h"
#include "generator/run_context.h"

namespace qz {

// What emitting an item found: whether it took a slot of its row (a viewable entry and an item
// at its own rectangle take none), and the screen's document when the item was a document item.
struct EmittedItem {
  bool took_slot = false;
  std::optional<std::string> document;
};

// Emits the item of the current index entry at the slot of `cursor` on the screen of `plan`:
// loads its records, makes sure its icon picture can be read, expands the fragment of its kind
// and advances the entry text to the next index entry. The fragment's codes read `document`,
// the screen's document so far, or the item's own when it is a document item.
EmittedItem emit_item(RunContext& ctx, const ScreenPlan& plan, const SlotCursor& cursor,
                      const ScreenDocument& document);

// The fragment ("qzproto.f07" .. "qzproto.f17") for the item, or "" for none. The icon
// picture check has run; `is_menu_key` tells whether the screen is a menu entry's own,
// `ends_in_zero` whether the entry text ends in '0'.
const char* item_fragment(const ItemState& item, bool is_menu_key, bool ends_in_zero);

}  // namespace qz
