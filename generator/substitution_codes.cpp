#include "generator/substitution_codes.h"

#include "generator/colour_names.h"
#include "generator/format_real.h"
#include "generator/row_metrics.h"

namespace qz {
namespace {

// Column 5 of a fragment line, counted from 0: where its text begins.
constexpr size_t kTextColumn = 4;

float single(double v) { return static_cast<float>(v); }

CodeResult value(std::string text) { return {CodeOutcome::kValue, std::move(text)}; }
CodeResult real(double v) { return value(format_real(single(v))); }
CodeResult dropped() { return {CodeOutcome::kDropped, {}}; }

// x of the left edge of slot `current_column`, as a distance from the left edge.
float slot_left(const GenerationState& state) {
  const ScreenPlan& l = state.layout;
  float x = l.grid_left;
  for (int i = 0; i < l.current_column; ++i) {
    x = single(static_cast<double>(l.column_width) + static_cast<double>(l.column_gap) + x);
  }
  return x;
}

// Distance from the top to the lower edge of row `current_row`.
float row_bottom(const GenerationState& state) {
  const int r = state.layout.current_row;
  float y = state.layout.grid_top;
  for (int i = 0; i < r; ++i) {
    y = single(row_height_at(state.layout, i) + static_cast<double>(state.layout.row_gap) + y);
  }
  y = single(row_height_at(state.layout, r) / 2.0 + y);
  return single(row_height_at(state.layout, r) / 2.0 + y);
}

// The number quoted on the line: the line is cut at its first double quote from column 5 on,
// and the characters behind that quote, up to the next one or the end of the line, are taken
// as digits (they are not checked). A line without a quote is not cut and gives 0.
float quoted_number(std::string& line) {
  const size_t open = line.size() > kTextColumn ? line.find('"', kTextColumn) : std::string::npos;
  if (open == std::string::npos) return 0.0f;
  size_t close = line.find('"', open + 1);
  if (close == std::string::npos) close = line.size();
  float n = 0.0f;
  for (size_t i = open + 1; i < close; ++i) {
    const int code = static_cast<unsigned char>(line[i]);
    n = single(static_cast<double>(n) * 10 + code - 48);
  }
  line.erase(open);
  return n;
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

// Code "1": the button label between blanks; the viewable item's name when it has no label.
std::string padded_label(const ViewableRecord& v) {
  return " " + (v.label.empty() ? v.item_name : v.label) + " ";
}

}  // namespace

CodeResult code_value(RunContext& ctx, char code, std::string& line, IconSize& icon) {
  GenerationState& state = ctx.state;
  const ScreenPlan& l = state.layout;
  const Geometry& g = state.geometry;
  const Settings& s = state.settings;
  const HierarchyRecord& h = state.item.hierarchy;
  const ViewableRecord& v = state.item.viewable;
  const double rows = text_lines(g);
  const double columns = g.text_columns;

  switch (code) {
    // Counters and screen names.
    case '!':
      return value(std::to_string(state.screen.screen_number));
    case '#':
      return value(std::to_string(l.current_row));
    case '$':
      return value(std::to_string(l.current_column));
    case '%':
      return value(std::to_string(l.row_count));
    case '&':
      return value(std::to_string(l.items_per_row));
    case '@':
      return value(l.screen_name);
    case '2':
      return value(next_page_name(l.screen_name));
    case '3': {
      std::string name = next_page_name(l.screen_name);
      for (size_t i = 0; i < 3 && i < name.size(); ++i) name[i] = static_cast<char>(name[i] + 32);
      return value(name);
    }

    // Layout of the current screen.
    case '"':
      return real(row_height_at(state.layout, l.current_row));
    case '\'':
      return real(l.column_width);
    case '(':
      return real(static_cast<double>(slot_left(state)) - 1.0);
    case ')':
      return real(1.0 - static_cast<double>(row_bottom(state)));
    case ';':
      icon = icon_size(ctx);
      return real(static_cast<double>(slot_left(state)) - 1.0);
    case '<': {
      const float top = single(1.0 - static_cast<double>(row_bottom(state)));
      return real(static_cast<double>(top) - static_cast<double>(icon.height) +
                  static_cast<double>(l.row_height));
    }
    case '=':
      return real(icon.height);
    case '>':
      return real(icon.width);

    // Screen geometry.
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

    // Numbers written in the line.
    case '.': {
      const float n = quoted_number(line);
      return real((static_cast<double>(n) * 2.0 + 1.0) / columns);
    }
    case '0': {
      const float n = quoted_number(line);
      const float m = single(columns - static_cast<double>(n));
      return real(static_cast<double>(m) * 2.0 / columns - 1.0);
    }

    // The current item's hierarchy record.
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
    case 'K':
      if (!h.extra_text_2.empty()) return value(h.extra_text_2);
      line = line.substr(0, 1) + kRewrittenLineTail;
      return {CodeOutcome::kRewritten, {}};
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
      return state.screen.screen_has_document ? value(h.wbs) : dropped();

    // The current item's viewable item record.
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

    // Settings and document.
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'T':
    case 'U':
      return value(colour_name(s.colour[code - 'P']));
    case 'V':
      return value(l.document_name);

    default:
      return value("");
  }
}

}  // namespace qz
