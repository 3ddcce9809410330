#pragma once

// A display service for in-process tests: it records every call as the trace line that
// QZ_DISPLAY_LOG would show, takes its keys from a script, and ends like the real service
// (finish throws ProgramExit with the status).
#include <deque>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "generator/display_service.h"
#include "generator/display_trace.h"
#include "generator/headless_display.h"

namespace qz::testing {

class ScriptedDisplay : public DisplayService {
 public:
  std::string keys;                   // bytes the key waits take, in order
  std::deque<ButtonStatus> statuses;  // answers of 6Ah, in order; BH = 0 once used up
  DisplayInfo info = display_info_for(25, 80);
  size_t keys_taken = 0;

  void start() override {}
  void set_mode(uint8_t) override {}
  DisplayInfo query() override { return info; }
  void set_save_buffer(size_t) override {}
  void open_window(const WindowRect&) override {}
  void close_window(const WindowRect&) override {}
  void open_alert_window(const WindowRect&) override {}
  void write_text(int, int, const std::string&) override {}
  void prepare_79() override {}
  void prepare_77() override {}
  void define_button(int, int, const std::string&) override {}
  // AL = 1 for ESCAPE or when the script is used up.
  uint8_t wait_for_button(int, int) override {
    const int key = next_key();
    return key == 0x1B || key < 0 ? 1 : 0;
  }
  ButtonStatus status() override {
    if (statuses.empty()) return {};
    const ButtonStatus s = statuses.front();
    statuses.pop_front();
    return s;
  }
  void wait_for_key() override { next_key(); }
  [[noreturn]] void finish(int exit_status) override { throw ProgramExit{exit_status}; }

 private:
  int next_key() {
    if (keys_taken >= keys.size()) return -1;
    return static_cast<unsigned char>(keys[keys_taken++]);
  }
};

// Holds the script and the recorded lines ahead of the tracing base that uses them.
struct RecordingParts {
  ScriptedDisplay script;
  std::vector<std::string> calls;  // one trace line per call
};

class RecordingDisplay : public RecordingParts, public TracingDisplay {
 public:
  explicit RecordingDisplay(std::string keys = "")
      : RecordingParts{},
        TracingDisplay(script, [this](const std::string& line) { calls.push_back(line); }) {
    script.keys = std::move(keys);
  }
};

}  // namespace qz::testing
