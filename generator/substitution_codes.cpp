#include "generator/substitution_codes.h"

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

// The name of a colour number; an empty text for any other number, so that nothing is written
// for it.
std::string colour_name(int colour) {
  if (colour < 0 || colour > 15) return "";
  return kColourNames[colour];
}

float single(double v) { return static_cast<float>(v); }

CodeResult value(std::string text) { return {CodeOutcome::kValue, std::move(text)}; }
CodeResult real(double v) { return value(format_real(single(v))); }
CodeResult dropped() { return {CodeOutcome::kDropped, {}}; }

// x of the left edge of the cursor's slot, as a distance from the left edge.
float slot_left(const PlanGrid& l, const SlotCursor& cursor) {
  float x = l.metrics.grid_left;
  for (int i = 0; i < cursor.column; ++i) {
    x = single(static_cast<double>(l.column_width) + static_cast<double>(l.metrics.column_gap) + x);
  }
  return x;
}

// Distance from the top to the lower edge of the cursor's row.
float row_bottom(const PlanGrid& l, const SlotCursor& cursor) {
  const int r = cursor.row;
  float y = l.metrics.grid_top;
  for (int i = 0; i < r; ++i) {
    y = single(row_height_at(l, i) + static_cast<double>(l.metrics.row_gap) + y);
  }
  y = single(row_height_at(l, r) / 2.0 + y);
  return single(row_height_at(l, r) / 2.0 + y);
}

std::string one_char(char c) { return std::string(1, c); }

// The hot key followed by its other-case form; a character that is no ASCII letter alone.
std::string hot_key_both_cases(char key) {
  std::string text(1, key);
  if (key >= 'A' && key <= 'Z') text += static_cast<char>(key - 'A' + 'a');
  if (key >= 'a' && key <= 'z') text += static_cast<char>(key - 'a' + 'A');
  return text;
}

std::string flag_bit(uint8_t flags, int bit) { return (flags >> bit) & 1 ? "1" : "0"; }

// The screen name with its third character increased by one: the next page's name.
std::string next_page_name(std::string name) {
  if (name.size() >= 3) name[2] = static_cast<char>(name[2] + 1);
  return name;
}

// A name as the C string it is held in: up to its first NUL (a page counter come round to 0).
std::string as_c_string(const std::string& name) { return name.substr(0, name.find('\0')); }

// Code "1": the button label between blanks; the viewable item's name when it has no label.
std::string padded_label(const ViewableRecord& v) {
  return " " + (v.label.empty() ? v.item_name : v.label) + " ";
}

}  // namespace

std::optional<CodeResult> counter_code(char code, int16_t screen_number, const ScreenPlan& l,
                                       const SlotCursor& cursor) {
  switch (code) {
    case '!':
      return value(std::to_string(screen_number));
    case '#':
      return value(std::to_string(cursor.row));
    case '$':
      return value(std::to_string(cursor.column));
    case '%':
      return value(std::to_string(l.grid.metrics.row_count));
    case '&':
      return value(std::to_string(l.grid.metrics.items_per_row));
    case '@':
      return value(as_c_string(l.screen_name));
    case '2':
      return value(as_c_string(next_page_name(l.screen_name)));
    case '3': {
      std::string name = next_page_name(l.screen_name);
      for (size_t i = 0; i < 3 && i < name.size(); ++i) name[i] = static_cast<char>(name[i] + 32);
      return value(as_c_string(name));
    }
    default:
      return std::nullopt;
  }
}

std::optional<CodeResult> geometry_code(char code, const ScreenPlan& plan, const SlotCursor& cursor,
                                        const Geometry& g, const IconSize& icon) {
  const PlanGrid& l = plan.grid;
  const double rows = text_lines(g);
  const double columns = g.text_columns;
  switch (code) {
    // The row and the slot at the cursor.
    case '"':
      return real(row_height_at(l, cursor.row));
    case '\'':
      return real(l.column_width);
    case '(':
      return real(static_cast<double>(slot_left(l, cursor)) - 1.0);
    case ')':
      return real(1.0 - static_cast<double>(row_bottom(l, cursor)));
    case '<': {
      const float top = single(1.0 - static_cast<double>(row_bottom(l, cursor)));
      return real(static_cast<double>(top) - static_cast<double>(icon.height) +
                  static_cast<double>(l.row_height));
    }
    case '=':
      return real(icon.height);
    case '>':
      return real(icon.width);

    // The bands of the screen.
    case '*':
      return real(1.0 - static_cast<double>(g.viewable_top));
    case '+':
      return real(g.viewable_top);
    case ',':
      return real(-(static_cast<double>(g.full_width) / 2.0) - 0.0005);
    case '-':
      return real(g.full_width);
    case '4':
      return real(1.0 - static_cast<double>(g.item_area_bottom));
    case '5': {
      const float t = single(2.0 / columns);
      return real(static_cast<double>(g.full_width) - static_cast<double>(t) * 1.5 - 1.0);
    }
    case '6': {
      const float t = single(2.0 / rows);
      return real(static_cast<double>(t) * 0.5 - static_cast<double>(g.viewable_top) + 1.0);
    }
    case '7':
      return real(1.0 - 6.0 / rows);
    case '8':
      return real(2.0 / rows);
    case '9':
      return real(2.0 / columns);
    case ':': {
      const float t = single(2.0 / rows);
      return real(1.0 - (static_cast<double>(t) * 0.5 + static_cast<double>(g.viewable_top)));
    }
    case '/':
      return real(3.0 / rows);
    default:
      return std::nullopt;
  }
}

std::optional<CodeResult> document_code(char code, const ScreenDocument& document) {
  if (code == 'V') return value(document.name);
  return std::nullopt;
}

std::optional<CodeResult> hierarchy_code(char code, const HierarchyRecord& h, const Settings& s,
                                         bool screen_has_document) {
  switch (code) {
    case 'A':
      return value(h.wbs);
    case 'B':
      return value(std::to_string(h.viewable_number));
    case 'C':
      return value(h.item_name);
    case 'D':
      return value(complete_icon_file_name(h.icon_file));
    case 'E':
      return h.hot_key == 0 ? dropped() : value(one_char(h.hot_key));
    case 'F':
      return real(h.rect_x1 * 2.0 / s.screen_width_px - 1.0);
    case 'G':
      return real(1.0 - h.rect_y1 * 2.0 / s.screen_height_px);
    case 'H':
      return real(h.rect_x2 * 2.0 / s.screen_width_px - 1.0);
    case 'I':
      return real(1.0 - h.rect_y2 * 2.0 / s.screen_height_px);
    case 'J':
      return value(h.extra_text_1);
    case 'L': {
      const int16_t dx = static_cast<int16_t>(h.rect_x2 - h.rect_x1);
      return real(dx * 2.0 / s.screen_width_px);
    }
    case 'M': {
      const int16_t dy = static_cast<int16_t>(h.rect_y2 - h.rect_y1);
      return real(dy * 2.0 / s.screen_height_px);
    }
    case 'N':
      return h.hot_key == 0 ? dropped() : value(hot_key_both_cases(h.hot_key));
    case 'O':
      return screen_has_document ? value(h.wbs) : dropped();
    default:
      return std::nullopt;
  }
}

std::optional<CodeResult> viewable_code(char code, const ViewableRecord& v) {
  switch (code) {
    case 'a':
      return value(std::to_string(v.item_number));
    case 'b':
      return value(v.pathname);
    case 'c':
      return value(v.label);
    case 'd':
      return value(complete_icon_file_name(v.icon_file));
    case 'e':
      return value(v.item_name);
    case 'f':
      return v.hot_key == 0 ? dropped() : value(one_char(v.hot_key));
    case 'g':
      return value(std::to_string(v.extra_number_1));
    case 'h':
      return value(std::to_string(v.extra_number_2));
    case 'i':
      return value(std::to_string(v.extra_number_3));
    case 'j': {
      std::string bits;
      for (int bit = 7; bit >= 0; --bit) bits += flag_bit(v.flags, bit);
      return value(bits);
    }
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
      return value(flag_bit(v.flags, 'r' - code));
    case 's':
      return v.hot_key == 0 ? dropped() : value(hot_key_both_cases(v.hot_key));
    case '1':
      return value(padded_label(v));
    default:
      return std::nullopt;
  }
}

std::optional<CodeResult> settings_code(char code, const Settings& s) {
  if (code >= 'P' && code <= 'U') return value(colour_name(s.colour[code - 'P']));
  return std::nullopt;
}

CodeResult looked_up_value(char code, const FragmentView& view, const IconSize& icon) {
  const Settings& settings = view.setup.settings;
  if (auto v = counter_code(code, view.screen_number, view.plan, view.cursor)) return std::move(*v);
  if (auto v = geometry_code(code, view.plan, view.cursor, view.setup.geometry, icon))
    return std::move(*v);
  if (auto v = document_code(code, view.document)) return std::move(*v);
  if (auto v = hierarchy_code(code, view.item.hierarchy, settings, view.document.emitted)) {
    return std::move(*v);
  }
  if (auto v = viewable_code(code, view.item.viewable)) return std::move(*v);
  if (auto v = settings_code(code, settings)) return std::move(*v);
  return value("");
}

}  // namespace qz
