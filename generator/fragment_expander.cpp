#include "generator/fragment_expander.h"

#include <algorithm>

#include "common/text_file.h"
#include "generator/dos_text.h"
#include "generator/endings.h"
#include "generator/format_real.h"
#include "generator/icon_size.h"
#include "generator/screen_side_file.h"
#include "generator/substitution_codes.h"

namespace qz {
namespace {

// The control columns of a fragment line, counted from 0.
constexpr size_t kKindColumn = 0;
constexpr size_t kCodeColumn = 1;
constexpr size_t kSuffixColumn = 2;
constexpr size_t kDoublingColumn = 3;
constexpr size_t kTextColumn = 4;

// The text that replaces a line from column 2 on when code "K" has no text to append.
constexpr const char* kRewrittenLineTail = "                      ,";

// A control column that the line does not reach counts as a blank.
char column(const std::string& line, size_t i) { return i < line.size() ? line[i] : ' '; }

// Every occurrence of `c` from the text column on gets a second copy right behind it.
void double_character(std::string& line, char c) {
  for (size_t i = kTextColumn; i < line.size(); ++i) {
    if (line[i] == c) line.insert(++i, 1, c);
  }
}

// The number of a fill directive: all decimal digits of the line from the text column on,
// in their order, in unsigned 16-bit arithmetic.
uint16_t fill_number(const std::string& line) {
  uint16_t n = 0;
  for (size_t i = kTextColumn; i < line.size(); ++i) {
    if (line[i] >= '0' && line[i] <= '9') n = static_cast<uint16_t>(n * 10 + (line[i] - '0'));
  }
  return n;
}

// Writes text to the main output file and counts the line; a failed write ends the run
// through the fatal pause.
void write_main_output(const RunFiles& files, std::string_view text) {
  OutputState& output = files.output;
  check_written(files.endings, write_dos_text(*output.main_output, text), output.main_output_name);
  ++output.main_lines_written;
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
    const int digit = static_cast<unsigned char>(line[i]);
    n = static_cast<float>(static_cast<double>(n) * 10 + digit - 48);
  }
  line.erase(open);
  return n;
}

void append_real(std::string& line, float v) {
  char text[kRealTextMax];
  line.append(text, format_real(v, text));
}

// What a code did to the line being built: its outcome, and where the value it appended
// begins (the line's length when it appended none).
struct Appended {
  CodeOutcome outcome;
  size_t value_at;
};

// The value of `code` appended to `line` (after the cut of "." and "0", or the rewrite of "K").
Appended append_code_value(const RunFiles& files, const FragmentView& view, char code,
                           std::string& line, IconSize& icon) {
  const double columns = view.setup.geometry.text_columns;
  switch (code) {
    case ';': {
      // The icon of the current item is measured for the codes "<", "=" and ">" of the lines
      // that follow (which may complete its picture name, fill its label and add a line to the
      // missing-icon report); the line gets the left edge of the slot, as with "(".
      icon = measure_icon(files, view.setup, view.item);
      const size_t at = line.size();
      return {append_looked_up_value('(', view, icon, line), at};
    }
    case '.': {
      const float n = quoted_number(line);
      const size_t at = line.size();
      append_real(line, static_cast<float>((static_cast<double>(n) * 2.0 + 1.0) / columns));
      return {CodeOutcome::kValue, at};
    }
    case '0': {
      const float n = quoted_number(line);
      const float m = static_cast<float>(columns - static_cast<double>(n));
      const size_t at = line.size();
      append_real(line, static_cast<float>(static_cast<double>(m) * 2.0 / columns - 1.0));
      return {CodeOutcome::kValue, at};
    }
    case 'K': {
      const std::string& text = view.item.hierarchy.extra_text_2;
      if (text.empty()) {
        line.resize(std::min<size_t>(line.size(), 1));
        line += kRewrittenLineTail;
        return {CodeOutcome::kRewritten, line.size()};
      }
      const size_t at = line.size();
      line += text;
      return {CodeOutcome::kValue, at};
    }
    default: {
      const size_t at = line.size();
      return {append_looked_up_value(code, view, icon, line), at};
    }
  }
}

}  // namespace

CodeResult code_value(const RunFiles& files, const FragmentView& view, char code, std::string& line,
                      IconSize& icon) {
  const Appended appended = append_code_value(files, view, code, line, icon);
  CodeResult result{appended.outcome, line.substr(appended.value_at)};
  line.resize(appended.value_at);
  return result;
}

namespace {

// Acts on column 1 of a finished line (its line end included). `as_held` tells that the line
// already holds its text as a text file holds it: no '\n' but its line end, written CR LF.
void emit_line(const RunFiles& files, const std::string& finished, bool as_held) {
  OutputState& output = files.output;
  // The length of the line with its line end counted as one character.
  const size_t length = as_held ? finished.size() - 1 : finished.size();
  switch (finished[kKindColumn]) {
    case '0': {
      // Fill directive: empty lines up to the next multiple of its number. A number of 0
      // writes nothing.
      const uint16_t n = fill_number(finished);
      if (n == 0) return;
      while (output.main_lines_written % n != 0) write_main_output(files, "\n");
      return;
    }
    case '1':
      if (length > kTextColumn) {
        const std::string_view text = std::string_view(finished).substr(kTextColumn);
        if (as_held) {
          check_written(files.endings, output.main_output->write(text.data(), text.size()),
                        output.main_output_name);
          ++output.main_lines_written;
        } else {
          write_main_output(files, text);
        }
      }
      return;
    case '2':
      // Deferred to the screen side file; without one open (before the first screen or
      // after its append) the line has nowhere to go and is discarded.
      if (length > kTextColumn && output.side_file) {
        const std::string_view text = std::string_view(finished).substr(kTextColumn);
        if (as_held) {
          write_screen_side_file_as_held(files, text);
        } else {
          write_screen_side_file(files, text);
        }
      }
      return;
    default:
      return;  // a comment
  }
}

// Expands one fragment line (without its line end), built in `line`, whose room is kept from
// one line to the next. The control columns are those of the line as read, before anything is
// appended.
void expand_line(const RunFiles& files, const FragmentView& view, const std::string& source,
                 std::string& line, IconSize& icon) {
  line.assign(source);
  const char code = column(line, kCodeColumn);
  char suffix = column(line, kSuffixColumn);
  char doubling = column(line, kDoublingColumn);

  // A line read from a fragment holds no line end, nor do its suffix and doubling: only a
  // value can bring one. A line without (as nearly every one is) gets its CR LF here and is
  // written as it stands.
  bool as_held = true;
  if (code != ' ') {
    const Appended appended = append_code_value(files, view, code, line, icon);
    if (appended.outcome == CodeOutcome::kDropped) return;
    if (appended.outcome == CodeOutcome::kRewritten) {
      suffix = ' ';
      doubling = ' ';
    }
    for (size_t i = appended.value_at; i < line.size() && as_held; ++i) as_held = line[i] != '\n';
  }
  if (suffix != ' ') line += suffix;
  if (doubling != ' ') double_character(line, doubling);
  line += as_held ? "\r\n" : "\n";
  emit_line(files, line, as_held);
}

}  // namespace

void expand_fragment(const RunFiles& files, const FragmentView& view,
                     const std::string& fragment_name) {
  FragmentLines& read_before = files.fragment_lines;
  const FragmentLines::Lines* known = read_before.find(fragment_name);
  if (!known) {
    // The first expansion of the fragment opens and reads it; later ones take its lines as
    // read then.
    const std::string path = files.options.program_directory + fragment_name;
    auto file = files.fs.open_read(path);
    if (!file) {
      files.endings.out << "Error has occurred trying to open " << fragment_name << "\n\n";
      files.endings.out.flush();
      enter_fatal_pause(files.endings);
    }
    std::vector<std::string> lines;
    TextReader reader(*file);
    std::string line;
    while (reader.read_line(line)) {
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    known = &read_before.keep(fragment_name, std::move(lines));
  }

  // The icon measurement lives for this expansion only; before a ";" line it is 0 by 0.
  IconSize icon;
  thread_local std::string line;  // its room kept from one expansion to the next
  for (const std::string& source : *known) expand_line(files, view, source, line, icon);
}

}  // namespace qz
