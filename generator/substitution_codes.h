#pragma once

#include <string>

#include "generator/icon_size.h"
#include "generator/run_context.h"

// The values that a fragment line's code character (its second column) appends to the line.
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

// The value of `code` for the fragment line `line` (as read, without its line end), computed
// from the generation state at this moment. Codes "." and "0" cut `line` at its quoted number;
// "K" with an empty second extra text rewrites it. `icon` is the icon measurement of the
// current expansion: ";" fills it (with the current item's icon size, which may complete the
// item's picture name, fill its label and add to the missing-icon report), and "<", "=" and
// ">" read it. A character without a value appends nothing.
CodeResult code_value(RunContext& ctx, char code, std::string& line, IconSize& icon);

// The text that replaces a line from column 2 on when code "K" has no text to append.
inline constexpr const char* kRewrittenLineTail = "                      ,";

}  // namespace qz
