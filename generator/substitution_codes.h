#pragma once

#include <optional>
#include <string>

#include "generator/generation_state.h"
#include "generator/icon_size.h"

// The values that a fragment line's code character (its second column) appends to the line,
// for the codes that only look a value up. Each group below reads one source of data and
// changes nothing; a code outside a group's set gives nothing from it. The codes that act
// (";" measures the item's icon, "." and "0" cut the line, "K" may rewrite it) are the fragment
// expander's.
namespace qz {

enum class CodeOutcome {
  kValue,      // append `value` (possibly empty) and finish the line as usual
  kDropped,    // the line writes nothing and fills nothing
  kRewritten,  // the line from column 2 on was replaced; nothing is appended, and no suffix
               // or doubling applies
};

struct CodeResult {
  CodeOutcome outcome = CodeOutcome::kValue;
  std::string value;
};

// What the lines of a fragment read: the values set once, the screen's number, plan, slot
// cursor and document, and the current item. Fragments expanded outside a screen (the
// prologue) see an empty plan, cursor and document.
struct FragmentView {
  const RunSetup& setup;
  int16_t screen_number;
  const ScreenPlan& plan;
  const SlotCursor& cursor;
  const ScreenDocument& document;
  // Code ";" measures its icon, which may complete its picture name and fill its label.
  ItemState& item;
};

// The counters and names of the screen: "!", "#", "$", "%", "&", "@", "2" and "3".
std::optional<CodeResult> counter_code(char code, int16_t screen_number, const ScreenPlan& plan,
                                       const SlotCursor& cursor);

// Places and sizes on the screen, from the screen plan, the slot cursor, the screen geometry
// and the icon measured by the last ";" line of the expansion: the row and slot codes ("\"",
// "'", "(", ")", "<", "=", ">") and the bands of the screen ("*" to "-", "4" to "9", ":", "/").
std::optional<CodeResult> geometry_code(char code, const ScreenPlan& plan, const SlotCursor& cursor,
                                        const Geometry& geometry, const IconSize& icon);

// The screen's document: "V", its name.
std::optional<CodeResult> document_code(char code, const ScreenDocument& document);

// The current item's hierarchy record: "A" to "O" but "K", whose empty text rewrites the line.
// Rectangle corners are scaled by the screen size of the settings; "O" gives the WBS code only
// on a screen with a document.
std::optional<CodeResult> hierarchy_code(char code, const HierarchyRecord& item,
                                         const Settings& settings, bool screen_has_document);

// The viewable item record last loaded: "a" to "s", and "1" (its button label).
std::optional<CodeResult> viewable_code(char code, const ViewableRecord& item);

// The colours of the settings: "P" to "U".
std::optional<CodeResult> settings_code(char code, const Settings& settings);

// The value of a code that only looks a value up, from whichever group holds it; a character
// that no group holds appends nothing.
CodeResult looked_up_value(char code, const FragmentView& view, const IconSize& icon);

// The same value appended to `out` (nothing when the line is dropped), for a line being built.
CodeOutcome append_looked_up_value(char code, const FragmentView& view, const IconSize& icon,
                                   std::string& out);

}  // namespace qz
