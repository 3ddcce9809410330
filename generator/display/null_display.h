#pragma once

#include "generator/display/display_service.h"

namespace qz {

// The answer of the display query for a screen of `rows` x `columns` text cells.
DisplayInfo display_info_for(int rows, int columns);

// A display service that draws nothing and waits for nothing: the query answers a screen of
// 25 x 80 cells, every wait for the button is finished at once, the status reports nothing.
// The services that show or read something override what they do.
class NullDisplay : public DisplayService {
 public:
  void start() override {}
  void set_mode(uint8_t) override {}
  DisplayInfo query() override;
  void set_save_buffer(size_t) override {}
  void open_window(const WindowRect&) override {}
  void close_window(const WindowRect&) override {}
  void open_alert_window(const WindowRect&) override {}
  void write_text(int, int, const std::string&) override {}
  void prepare_button_first() override {}
  void prepare_button_second() override {}
  void define_button(int, int, const std::string&) override {}
  bool wait_for_button(int, int) override { return true; }
  ButtonStatus status() override { return {}; }
  void wait_for_key() override {}
  void finish(int) override {}
};

}  // namespace qz
