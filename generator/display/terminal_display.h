#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "generator/display/display_service.h"
#include "generator/display/terminal_session.h"

namespace qz {

// Standard output of a run at a terminal. Text is written to the terminal as it comes; what
// is written while the service holds the alternate screen is kept as well and shown again on
// the user's own screen when the service gives the terminal back, so no message is lost.
class TerminalOutput : public std::streambuf {
 public:
  explicit TerminalOutput(int fd) : fd_(fd) {}
  ~TerminalOutput() override { sync(); }
  void keep_copy(bool on) { keep_ = on; }
  // The text kept so far; emptied by the call.
  std::string take_copy();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  int fd_;
  bool keep_ = false;
  std::string pending_;
  std::string copy_;
};

// The display service drawn on a terminal with ANSI (ECMA-48) sequences. Windows, texts and the
// button stand at their rows and columns; a window that would reach past the terminal's bottom
// or right edge moves up or left just enough to fit, and what is written into it while it is
// the newest open window moves with it; only a window larger than the terminal is clipped. Keys
// are read unbuffered: ESCAPE ends the alert's wait, any key the pause's.
class TerminalDisplay : public DisplayService {
 public:
  TerminalDisplay(int in_fd, int out_fd);
  ~TerminalDisplay() override;

  // Standard output for the run's messages while this service is in use.
  std::ostream& out() { return out_; }
  // Puts the terminal back (also done by finish and by the destructor), then shows again
  // what was written to standard output while the service held the screen.
  void restore();

  void start() override;
  void set_mode(uint8_t mode) override;
  DisplayInfo query() override;
  void set_save_buffer(size_t) override {}
  void open_window(const WindowRect& r) override;
  void close_window(const WindowRect& r) override;
  void open_alert_window(const WindowRect& r) override;
  void write_text(int row, int column, const std::string& text) override;
  void prepare_button_first() override {}
  void prepare_button_second() override {}
  void define_button(int row, int column, const std::string& label) override;
  bool wait_for_button(int row, int column) override;
  ButtonStatus status() override { return {}; }
  void wait_for_key() override;
  void finish(int exit_status) override;

 private:
  enum Style : uint8_t { kPlain, kWindow, kAlert, kButton };
  struct Cell {
    char ch = ' ';
    Style style = kPlain;
  };
  struct Window {
    WindowRect asked;   // as the caller gave it
    int row_shift = 0;  // where it stands on the terminal, relative to `asked`
    int column_shift = 0;
    std::vector<Cell> under;  // the cells it covers, for closing it
  };

  void open(const WindowRect& r, Style style);
  void put(int row, int column, const std::string& text, Style style);
  void draw_cells(int row, int first, int last);
  Cell& cell(int row, int column) { return grid_[static_cast<size_t>(row * columns_ + column)]; }

  TerminalSession session_;
  TerminalOutput buffer_;
  std::ostream out_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Cell> grid_;  // what the service has drawn on the alternate screen
  std::vector<Window> windows_;
};

}  // namespace qz
