/*
 * Draws windows, texts and the button into a grid of cells and sends the changed part of each row
 * to the terminal, so the grid can repaint the screen at any time. The run's own messages take a
 * second path through TerminalOutput, which is flushed before drawing so that both reach the
 * terminal in the order they were made. start takes the screen and sizes the grid; while the
 * screen is not held, drawing calls do nothing, but the query and the waits still work.
 */
#include "generator/display/terminal_display.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/write_all.h"
#include "generator/display/null_display.h"

namespace qz {
namespace {

// The literal is split because a \x escape takes in every hexadecimal digit after it, so a 7
// written directly behind 1b would become part of the same character.
constexpr char kSaveCursor[] =
    "\x1b"
    "7";
constexpr char kRestoreCursor[] =
    "\x1b"
    "8";

const char* sgr(uint8_t style) {
  switch (style) {
    case 1:  // window
      return "\x1b[0;37;44m";
    case 2:  // alert
      return "\x1b[0;1;37;41m";
    case 3:  // button
      return "\x1b[0;30;47m";
    default:
      return "\x1b[0m";
  }
}

// Where a window of `size` cells asked at `at` stands on a terminal of `room` cells.
int fitted(int at, int size, int room) { return std::clamp(at, 0, std::max(0, room - size)); }

}  // namespace

std::string TerminalOutput::take_copy() {
  sync();
  std::string copy;
  copy.swap(copy_);
  return copy;
}

// The buffer sets up no put area, so single characters arrive here and gather in pending_ until
// the next sync.
TerminalOutput::int_type TerminalOutput::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

std::streamsize TerminalOutput::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  return n;
}

// Whether text is copied depends on keep_ at the moment of the sync, not of the writing, so
// callers flush before they switch it.
int TerminalOutput::sync() {
  write_all(fd_, pending_.data(), pending_.size());
  if (keep_) copy_ += pending_;
  pending_.clear();
  return 0;
}

TerminalDisplay::TerminalDisplay(int in_fd, int out_fd)
    : session_(in_fd, out_fd), buffer_(out_fd), out_(&buffer_) {
  // The terminal taken again after a stop shows everything the service had drawn.
  session_.on_redraw([this] {
    for (int row = 0; row < rows_; ++row) draw_cells(row, 0, columns_);
  });
}

TerminalDisplay::~TerminalDisplay() { restore(); }

// The order matters. The flush brings waiting text into the copy while keep_ is still on, the
// screen is asked about before the session gives it up, and the copy is written afterwards so that
// it lands on the user's screen. take_copy empties the copy, so the destructor's call after finish
// repeats nothing.
void TerminalDisplay::restore() {
  out_.flush();
  const bool had_screen = session_.screen();
  session_.restore();
  buffer_.keep_copy(false);
  if (had_screen) session_.write(buffer_.take_copy());
}

void TerminalDisplay::start() {
  // Earlier messages go out first, which keeps them on the user's screen and out of the copy.
  out_.flush();
  session_.enter_key_mode();
  session_.enter_screen();
  buffer_.keep_copy(true);
  // The size is read once here. cell() computes its index from columns_, so the sizes and the grid
  // must change together.
  rows_ = session_.rows();
  columns_ = session_.columns();
  grid_.assign(static_cast<size_t>(rows_ * columns_), Cell{});
  windows_.clear();
}

void TerminalDisplay::set_mode(uint8_t) {
  if (!session_.screen()) return;
  out_.flush();
  // The grid is blanked along with the screen; otherwise a redraw would bring the old windows
  // back.
  std::fill(grid_.begin(), grid_.end(), Cell{});
  windows_.clear();
  session_.write("\x1b[0m\x1b[2J\x1b[H");
}

DisplayInfo TerminalDisplay::query() {
  return display_info_for(session_.rows(), session_.columns());
}

void TerminalDisplay::open(const WindowRect& r, Style style) {
  if (!session_.screen()) return;
  Window w;
  w.asked = r;
  // An alert asked at row 26, 7 high, on 24 rows lands at 17, a shift of -9.
  const int top = fitted(r.top, r.height, rows_);
  const int left = fitted(r.left, r.width, columns_);
  w.row_shift = top - r.top;
  w.column_shift = left - r.left;
  const int bottom = std::min(top + r.height, rows_);  // one past, clipped
  const int right = std::min(left + r.width, columns_);
  // The covered cells are saved before the frame overwrites them, row by row, in the order
  // close_window reads them back.
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) w.under.push_back(cell(row, column));
  }
  // A frame around a filled inside.
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      // Edges are measured on the full size, so a window clipped by the terminal shows no bottom
      // or right edge.
      const bool edge_row = row == top || row == top + r.height - 1;
      const bool edge_column = column == left || column == left + r.width - 1;
      char ch = ' ';
      if (edge_row && edge_column) {
        ch = '+';
      } else if (edge_row) {
        ch = '-';
      } else if (edge_column) {
        ch = '|';
      }
      cell(row, column) = Cell{ch, style};
    }
    draw_cells(row, left, right);
  }
  windows_.push_back(std::move(w));
}

void TerminalDisplay::open_window(const WindowRect& r) { open(r, kWindow); }

void TerminalDisplay::open_alert_window(const WindowRect& r) { open(r, kAlert); }

void TerminalDisplay::close_window(const WindowRect& r) {
  if (!session_.screen()) return;
  // The search runs from the newest window and compares the rectangle as asked, not as moved. Of
  // two equal ones the later is closed; an unknown one changes nothing.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const WindowRect& a = it->asked;
    if (a.top != r.top || a.left != r.left || a.width != r.width || a.height != r.height) continue;
    const int top = a.top + it->row_shift;
    const int left = a.left + it->column_shift;
    const int bottom = std::min(top + a.height, rows_);
    const int right = std::min(left + a.width, columns_);
    size_t i = 0;
    for (int row = top; row < bottom; ++row) {
      for (int column = left; column < right; ++column) cell(row, column) = it->under[i++];
      draw_cells(row, left, right);
    }
    // erase needs a forward iterator, and base() points one element past the reverse one, hence
    // the step with next.
    windows_.erase(std::next(it).base());
    return;
  }
}

void TerminalDisplay::put(int row, int column, const std::string& text, Style style) {
  if (!session_.screen()) return;
  if (!windows_.empty()) {
    row += windows_.back().row_shift;
    column += windows_.back().column_shift;
  }
  if (row < 0 || row >= rows_) return;
  // The range starts out crossed, so a text with no column on the screen draws nothing. Five
  // characters at column 78 of 80 give the range 78 to 80.
  int first = columns_;
  int last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (c < 0 || c >= columns_) continue;
    Cell& target = cell(row, c);
    target.ch = text[i];
    target.style = style;
    first = std::min(first, c);
    last = std::max(last, c + 1);
  }
  if (first < last) draw_cells(row, first, last);
}

void TerminalDisplay::write_text(int row, int column, const std::string& text) {
  // A text takes the colours of the window it is written into.
  int r = row;
  int c = column;
  Style style = kPlain;
  if (!windows_.empty()) {
    r += windows_.back().row_shift;
    c += windows_.back().column_shift;
  }
  if (r >= 0 && r < rows_ && c >= 0 && c < columns_ && session_.screen()) style = cell(r, c).style;
  // put adds the window's shift itself, so it gets the place as asked; r and c serve only to look
  // up the style under the first character.
  put(row, column, text, style);
}

void TerminalDisplay::define_button(int row, int column, const std::string& label) {
  put(row, column, label, kButton);
}

void TerminalDisplay::draw_cells(int row, int first, int last) {
  out_.flush();
  // Saving and restoring the cursor lets the run's messages continue where they stood. The
  // sequences count from 1, the grid from 0.
  std::string bytes = kSaveCursor;
  bytes += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(first + 1) + "H";
  // No style equals -1, so the first cell sets its colours whatever was drawn before.
  int current = -1;
  for (int column = first; column < last; ++column) {
    const Cell& c = cell(row, column);
    if (c.style != current) {
      bytes += sgr(c.style);
      current = c.style;
    }
    const unsigned char ch = static_cast<unsigned char>(c.ch);
    // Control characters are drawn as blanks, since they could move the cursor and break the row.
    bytes += ch < 0x20 || ch == 0x7F ? ' ' : c.ch;
  }
  bytes += "\x1b[0m";
  bytes += kRestoreCursor;
  session_.write(bytes);
}

bool TerminalDisplay::wait_for_button(int, int) {
  out_.flush();
  // Asked before entering key mode, so that a wait outside start and finish hands the terminal's
  // line mode back. One call reads one key, and a key that does not end the alert returns false.
  const bool temporary = !session_.key_mode();
  session_.enter_key_mode();
  const Key key = session_.read_key();
  if (temporary) session_.leave_key_mode();
  return key != Key::kOther;
}

void TerminalDisplay::wait_for_key() {
  out_.flush();
  const bool temporary = !session_.key_mode();
  session_.enter_key_mode();
  // The cursor shows where the key is awaited, after the prompt.
  if (session_.screen()) session_.write("\x1b[?25h");
  session_.read_key();
  if (session_.screen()) session_.write("\x1b[?25l");
  if (temporary) session_.leave_key_mode();
}

void TerminalDisplay::finish(int) { restore(); }

}  // namespace qz
