/*
 * Turns a one-character substitution code into the text that stands for it in a generated line.
 * The codes are split into groups by where the value comes from: counters, geometry, document,
 * hierarchy record, viewable record and settings. A group either appends its value, asks for the
 * whole line to be dropped, or says the code is not its own. append_looked_up_value asks the
 * groups in turn until one answers and writes straight into the caller's string; the functions
 * that return an optional ask a single group. No code belongs to two groups, so a new code must be
 * free in all of them.
 */
#include "generator/substitution_codes.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "generator/format_real.h"
#include "generator/row_metrics.h"

namespace qz {
namespace {

// The names of colour numbers 0 .. 15 in the generated text.
constexpr const char* kColourNames[16] = {
    "BLACK",    "BLUE",         "GREEN",       "CYAN",        "RED",        "MAGENTA",
    "BROWN",    "WHITE",        "GRAY",        "LIGHTBLUE",   "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "LIGHTYELLOW", "BRIGHTWHITE",
};

// Intermediate results are worked out in double and rounded to float at fixed points. Moving or
// removing a rounding can change the last digits of the numbers in the generated text.
float single(double v) { return static_cast<float>(v); }

// What a group did with a code: not one of its codes, its value appended, or the line dropped.
enum class Found { kNotMine, kValue, kDropped };

// Each group appends the value of a code it holds to `out`, so that the expander builds a line
// without a text of its own for every value.
class Values {
 public:
  // Keeps a reference, so the string must outlive this object. Text already in it stays, and
  // values go behind it.
  explicit Values(std::string& out) : out_(out) {}
  Found text(std::string_view t) {
    out_.append(t);
    return Found::kValue;
  }
  // The longest int32_t, -2147483648, takes 11 characters, so to_chars cannot run out of room and
  // its error code needs no check.
  Found number(int32_t n) {
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, n);
    return text(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
  }
  // The value is rounded to float before it is formatted, whatever precision it was worked out in.
  Found real(double v) {
    char digits[kRealTextMax];
    return text(std::string_view(digits, format_real(single(v), digits)));
  }
  Found character(char c) {
    out_ += c;
    return Found::kValue;
  }
  // Appends nothing and leaves the string as it is; leaving out the line is up to the caller.
  static Found dropped() { return Found::kDropped; }
  std::string& out() { return out_; }

 private:
  std::string& out_;
};

// x of the left edge of the cursor's slot, as a distance from the left edge.
float slot_left(const PlanGrid& l, const SlotCursor& cursor) {
  // Column 0 is the grid's left edge, and each further column adds a width and a gap, rounded to
  // float every time. With grid_left 0.25, width 0.5 and gap 0.25, column 2 goes 0.25, 1.0, 1.75.
  float x = l.metrics.grid_left;
  for (int i = 0; i < cursor.column; ++i) {
    x = single(static_cast<double>(l.column_width) + static_cast<double>(l.metrics.column_gap) + x);
  }
  return x;
}

// Distance from the top to the lower edge of the cursor's row.
float row_bottom(const PlanGrid& l, const SlotCursor& cursor) {
  // Rows can differ in height, so the rows above are added one by one, each with its gap. With
  // grid_top 0.25, heights of 0.5 and a gap of 0.125, row 1 starts at 0.875 and its lower edge is
  // 1.375.
  const int r = cursor.row;
  float y = l.metrics.grid_top;
  for (int i = 0; i < r; ++i) {
    y = single(row_height_at(l, i) + static_cast<double>(l.metrics.row_gap) + y);
  }
  // The row's own height is added in two halves with a rounding after each; after the first, y is
  // the middle of the row.
  y = single(row_height_at(l, r) / 2.0 + y);
  return single(row_height_at(l, r) / 2.0 + y);
}

// The hot key followed by its other-case form; a character that is no ASCII letter alone.
Found hot_key_both_cases(Values& v, char key) {
  // 'A' gives "Aa", 'a' gives "aA" and '5' gives "5". Both tests look at the unchanged key, so at
  // most one of them adds a character.
  v.character(key);
  if (key >= 'A' && key <= 'Z') v.character(static_cast<char>(key - 'A' + 'a'));
  if (key >= 'a' && key <= 'z') v.character(static_cast<char>(key - 'a' + 'A'));
  return Found::kValue;
}

// Bit 0 is the lowest: flags 0x05 give '1' for bit 2 and '0' for bit 1.
char flag_bit(uint8_t flags, int bit) { return (flags >> bit) & 1 ? '1' : '0'; }

// A name as the C string it is held in: up to its first NUL (a page counter come round to 0).
std::string_view as_c_string(std::string_view name) { return name.substr(0, name.find('\0')); }

// The screen name with its third character increased by one: the next page's name; with
// `lower` its first three characters also increased by 32.
Found next_page_name(Values& v, const std::string& screen_name, bool lower) {
  // Works on a copy, since the plan's screen name is still needed unchanged for '@'. "ABC" becomes
  // "ABD", and "abd" with `lower`. A name under three characters has no page character to
  // increase.
  std::string name = screen_name;
  if (name.size() >= 3) name[2] = static_cast<char>(name[2] + 1);
  if (lower) {
    // A plain addition that does not ask whether the character is a letter: 'A' becomes 'a', but
    // '1' becomes 'Q'.
    for (size_t i = 0; i < 3 && i < name.size(); ++i) name[i] = static_cast<char>(name[i] + 32);
  }
  return v.text(as_c_string(name));
}

// Row and column are written as the cursor holds them, counted from 0. '2' and '3' give the
// following page's name in its two forms.
Found counter_into(Values& v, char code, int16_t screen_number, const ScreenPlan& l,
                   const SlotCursor& cursor) {
  switch (code) {
    case '!':
      return v.number(screen_number);
    case '#':
      return v.number(cursor.row);
    case '$':
      return v.number(cursor.column);
    case '%':
      return v.number(l.grid.metrics.row_count);
    case '&':
      return v.number(l.grid.metrics.items_per_row);
    case '@':
      return v.text(as_c_string(l.screen_name));
    case '2':
      return next_page_name(v, l.screen_name, false);
    case '3':
      return next_page_name(v, l.screen_name, true);
    default:
      return Found::kNotMine;
  }
}

// The plan and the geometry hold positions as distances from the left and top edges, while the
// generated text has its origin in the middle with y upwards. So x is written as distance - 1 and
// y as 1 - distance: a lower edge at 1.375 becomes -0.375. Widths and heights are written
// unshifted.
Found geometry_into(Values& v, char code, const ScreenPlan& plan, const SlotCursor& cursor,
                    const Geometry& g, const IconSize& icon) {
  const PlanGrid& l = plan.grid;
  const double rows = text_lines(g);
  const double columns = g.text_columns;
  switch (code) {
    // The row and the slot at the cursor.
    case '"':
      return v.real(row_height_at(l, cursor.row));
    case '\'':
      return v.real(l.column_width);
    case '(':
      return v.real(static_cast<double>(slot_left(l, cursor)) - 1.0);
    case ')':
      return v.real(1.0 - static_cast<double>(row_bottom(l, cursor)));
    case '<': {
      // Despite its name, `top` holds the lower edge of the row. The result is where the icon's
      // lower edge goes so that its upper edge lies row_height above that: -0.375 - 0.25 + 0.5 =
      // -0.125 for an icon 0.25 high and a row_height of 0.5.
      const float top = single(1.0 - static_cast<double>(row_bottom(l, cursor)));
      return v.real(static_cast<double>(top) - static_cast<double>(icon.height) +
                    static_cast<double>(l.row_height));
    }
    case '=':
      return v.real(icon.height);
    case '>':
      return v.real(icon.width);

    // The bands of the screen.
    case '*':
      return v.real(1.0 - static_cast<double>(g.viewable_top));
    case '+':
      return v.real(g.viewable_top);
    case ',':
      // Half the full width to the left of the middle and 0.0005 beyond it: -1.0005 for a full
      // width of 2.0.
      return v.real(-(static_cast<double>(g.full_width) / 2.0) - 0.0005);
    case '-':
      return v.real(g.full_width);
    case '4':
      return v.real(1.0 - static_cast<double>(g.item_area_bottom));
    case '5': {
      // One and a half columns in from the right edge. With 80 columns t is 0.025, and 2.0 -
      // 0.0375 - 1.0 = 0.9625.
      const float t = single(2.0 / columns);
      return v.real(static_cast<double>(g.full_width) - static_cast<double>(t) * 1.5 - 1.0);
    }
    case '6': {
      // Half a text line above the viewable top; ':' below gives the place half a line under it.
      // With 60 lines and viewable_top 1.56 the two are about -0.5433 and -0.5767, on either side
      // of -0.56.
      const float t = single(2.0 / rows);
      return v.real(static_cast<double>(t) * 0.5 - static_cast<double>(g.viewable_top) + 1.0);
    }
    case '7':
      // Three text lines below the upper edge, as a line is 2.0 / rows high: 0.9 with 60 lines.
      return v.real(1.0 - 6.0 / rows);
    case '8':
      return v.real(2.0 / rows);
    case '9':
      return v.real(2.0 / columns);
    case ':': {
      const float t = single(2.0 / rows);
      return v.real(1.0 - (static_cast<double>(t) * 0.5 + static_cast<double>(g.viewable_top)));
    }
    case '/':
      return v.real(3.0 / rows);
    default:
      return Found::kNotMine;
  }
}

Found document_into(Values& v, char code, const ScreenDocument& document) {
  // The name is given whether or not the document is emitted; 'O' in the hierarchy group is the
  // code that depends on that.
  if (code == 'V') return v.text(document.name);
  return Found::kNotMine;
}

Found hierarchy_into(Values& v, char code, const HierarchyRecord& h, const Settings& s,
                     bool screen_has_document) {
  switch (code) {
    case 'A':
      return v.text(h.wbs);
    case 'B':
      return v.number(h.viewable_number);
    case 'C':
      return v.text(h.item_name);
    case 'D':
      return v.text(complete_icon_file_name(h.icon_file));
    case 'E':
      // A hot key of 0 means there is none, and the whole line goes rather than being written with
      // a gap. 'N' and the viewable codes 'f' and 's' do the same.
      return h.hot_key == 0 ? Values::dropped() : v.character(h.hot_key);
    case 'F':
      // Pixels become coordinates from -1 to 1: x 160 on a screen 640 wide gives -0.5, and y 120
      // on one 480 high gives 0.5. The set-up refuses screens under 8 pixels, so the divisors it
      // supplies are not 0.
      return v.real(h.rect_x1 * 2.0 / s.screen_width_px - 1.0);
    case 'G':
      return v.real(1.0 - h.rect_y1 * 2.0 / s.screen_height_px);
    case 'H':
      return v.real(h.rect_x2 * 2.0 / s.screen_width_px - 1.0);
    case 'I':
      return v.real(1.0 - h.rect_y2 * 2.0 / s.screen_height_px);
    case 'J':
      return v.text(h.extra_text_1);
    case 'L': {
      // The difference is cut to 16 bits before it is scaled. Edges at 160 and 320 on a screen 640
      // wide give 160 * 2.0 / 640 = 0.5.
      const int16_t dx = static_cast<int16_t>(h.rect_x2 - h.rect_x1);
      return v.real(dx * 2.0 / s.screen_width_px);
    }
    case 'M': {
      const int16_t dy = static_cast<int16_t>(h.rect_y2 - h.rect_y1);
      return v.real(dy * 2.0 / s.screen_height_px);
    }
    case 'N':
      return h.hot_key == 0 ? Values::dropped() : hot_key_both_cases(v, h.hot_key);
    case 'O':
      // The same text as 'A', but the line is kept only on a screen that has a document.
      return screen_has_document ? v.text(h.wbs) : Values::dropped();
    default:
      return Found::kNotMine;
  }
}

Found viewable_into(Values& v, char code, const ViewableRecord& r) {
  switch (code) {
    case 'a':
      return v.number(r.item_number);
    case 'b':
      return v.text(r.pathname);
    case 'c':
      return v.text(r.label);
    case 'd':
      return v.text(complete_icon_file_name(r.icon_file));
    case 'e':
      return v.text(r.item_name);
    case 'f':
      return r.hot_key == 0 ? Values::dropped() : v.character(r.hot_key);
    case 'g':
      return v.number(r.extra_number_1);
    case 'h':
      return v.number(r.extra_number_2);
    case 'i':
      return v.number(r.extra_number_3);
    case 'j':
      // Highest bit first, so flags 0x05 are written as 00000101.
      for (int bit = 7; bit >= 0; --bit) v.character(flag_bit(r.flags, bit));
      return Found::kValue;
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
      // 'k' is bit 7 and 'r' is bit 0, so the letters in order give the digits of 'j' one at a
      // time.
      return v.character(flag_bit(r.flags, 'r' - code));
    case 's':
      return r.hot_key == 0 ? Values::dropped() : hot_key_both_cases(v, r.hot_key);
    case '1':
      // The button label between blanks; the viewable item's name when it has no label.
      v.character(' ');
      v.text(r.label.empty() ? r.item_name : r.label);
      return v.character(' ');
    default:
      return Found::kNotMine;
  }
}

// The name of a colour number; nothing for any other number.
Found settings_into(Values& v, char code, const Settings& s) {
  // 'P' to 'U' stand for the six entries of s.colour, so this test also keeps the index within the
  // array.
  if (code < 'P' || code > 'U') return Found::kNotMine;
  const int colour = s.colour[code - 'P'];
  // The colour is a signed byte from the settings file and may be outside the table. Such a number
  // still counts as a value, an empty one, and the line stays.
  if (colour >= 0 && colour <= 15) v.text(kColourNames[colour]);
  return Found::kValue;
}

// A group's answer as the value it appended.
std::optional<CodeResult> as_result(Found found, std::string value) {
  // The string counts for kValue alone; for the other two answers it is discarded.
  switch (found) {
    case Found::kNotMine:
      return std::nullopt;
    case Found::kDropped:
      return CodeResult{CodeOutcome::kDropped, {}};
    case Found::kValue:
      break;
  }
  return CodeResult{CodeOutcome::kValue, std::move(value)};
}

}  // namespace

std::optional<CodeResult> counter_code(char code, int16_t screen_number, const ScreenPlan& l,
                                       const SlotCursor& cursor) {
  std::string text;
  Values v(text);
  return as_result(counter_into(v, code, screen_number, l, cursor), std::move(text));
}

std::optional<CodeResult> geometry_code(char code, const ScreenPlan& plan, const SlotCursor& cursor,
                                        const Geometry& g, const IconSize& icon) {
  std::string text;
  Values v(text);
  return as_result(geometry_into(v, code, plan, cursor, g, icon), std::move(text));
}

std::optional<CodeResult> document_code(char code, const ScreenDocument& document) {
  std::string text;
  Values v(text);
  return as_result(document_into(v, code, document), std::move(text));
}

std::optional<CodeResult> hierarchy_code(char code, const HierarchyRecord& h, const Settings& s,
                                         bool screen_has_document) {
  std::string text;
  Values v(text);
  return as_result(hierarchy_into(v, code, h, s, screen_has_document), std::move(text));
}

std::optional<CodeResult> viewable_code(char code, const ViewableRecord& r) {
  std::string text;
  Values v(text);
  return as_result(viewable_into(v, code, r), std::move(text));
}

std::optional<CodeResult> settings_code(char code, const Settings& s) {
  std::string text;
  Values v(text);
  return as_result(settings_into(v, code, s), std::move(text));
}

// Appends behind what `out` already holds and adds nothing when the line is to be dropped.
CodeOutcome append_looked_up_value(char code, const FragmentView& view, const IconSize& icon,
                                   std::string& out) {
  Values v(out);
  const Settings& settings = view.setup.settings;
  Found found = counter_into(v, code, view.screen_number, view.plan, view.cursor);
  if (found == Found::kNotMine) {
    found = geometry_into(v, code, view.plan, view.cursor, view.setup.geometry, icon);
  }
  if (found == Found::kNotMine) found = document_into(v, code, view.document);
  if (found == Found::kNotMine) {
    // The document's emitted flag is handed on here because 'O' needs it to choose between a value
    // and a dropped line.
    found = hierarchy_into(v, code, view.item.hierarchy, settings, view.document.emitted);
  }
  if (found == Found::kNotMine) found = viewable_into(v, code, view.item.viewable);
  if (found == Found::kNotMine) found = settings_into(v, code, settings);
  // A code that no group holds is reported as a value with nothing appended, so the caller cannot
  // tell it from an empty value.
  return found == Found::kDropped ? CodeOutcome::kDropped : CodeOutcome::kValue;
}

CodeResult looked_up_value(char code, const FragmentView& view, const IconSize& icon) {
  CodeResult result;
  // The value is built directly in the result and stays empty for a dropped line or an unknown
  // code.
  result.outcome = append_looked_up_value(code, view, icon, result.value);
  return result;
}

}  // namespace qz
