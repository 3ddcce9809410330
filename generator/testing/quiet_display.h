#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/program_exit.h"
#include "generator/display_service.h"

namespace qz::testing {

// A display service for in-process tests that draws nothing, answers "finished" to every wait
// and ends the program at 09h with the status it is given.
class QuietDisplay : public DisplayService {
 public:
  void start() override {}
  void set_mode(uint8_t) override {}
  DisplayInfo query() override { return {25, 80, 640, 200, 0, 1}; }
  void set_save_buffer(size_t) override {}
  void open_window(const WindowRect&) override {}
  void close_window(const WindowRect&) override {}
  void open_alert_window(const WindowRect&) override {}
  void write_text(int, int, const std::string&) override {}
  void prepare_79() override {}
  void prepare_77() override {}
  void define_button(int, int, const std::string&) override {}
  uint8_t wait_for_button(int, int) override { return 1; }
  ButtonStatus status() override { return {}; }
  void wait_for_key() override {}
  [[noreturn]] void finish(int exit_status) override { throw ProgramExit{exit_status}; }
};

}  // namespace qz::testing
