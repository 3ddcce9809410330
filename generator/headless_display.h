#pragma once

#include <istream>

#include "generator/display_service.h"

namespace qz {

// The display service of a run without a terminal: nothing is drawn, and keys are bytes read
// from an input stream (standard input). The end of the input counts as a key, and as
// ESCAPE in the alert's wait, so a run never waits for input that cannot come.
class HeadlessDisplay : public DisplayService {
 public:
  explicit HeadlessDisplay(std::istream& keys) : keys_(keys) {}

  void start() override {}
  void set_mode(uint8_t) override {}
  DisplayInfo query() override;
  void set_save_buffer(size_t) override {}
  void open_window(const WindowRect&) override {}
  void close_window(const WindowRect&) override {}
  void open_alert_window(const WindowRect&) override {}
  void write_text(int, int, const std::string&) override {}
  void prepare_79() override {}
  void prepare_77() override {}
  void define_button(int, int, const std::string&) override {}
  uint8_t wait_for_button(int row, int column) override;
  ButtonStatus status() override { return {}; }
  void wait_for_key() override;
  [[noreturn]] void finish(int exit_status) override;

 private:
  std::istream& keys_;
};

// The answer of the display query for a screen of `rows` x `columns` text cells.
DisplayInfo display_info_for(int rows, int columns);

}  // namespace qz
