#pragma once

// A display service for in-process tests: it records every call as the trace line that
// QZ_DISPLAY_LOG would show, and takes its keys from a script.
#include <deque>
#include <string>
#include <vector>

#include "generator/display/display_service.h"
#include "generator/display/display_trace.h"
#include "generator/display/null_display.h"

namespace qz::testing {

class ScriptedDisplay : public NullDisplay {
 public:
  std::string keys;                   // bytes the key waits take, in order
  std::deque<ButtonStatus> statuses;  // answers of 6Ah, in order; nothing reported once used up
  DisplayInfo info = display_info_for(25, 80);
  size_t keys_taken = 0;

  DisplayInfo query() override { return info; }
  // Finished for ESCAPE or when the script is used up.
  bool wait_for_button(int, int) override {
    const int key = next_key();
    return key == 0x1B || key < 0;
  }
  ButtonStatus status() override {
    if (statuses.empty()) return {};
    const ButtonStatus s = statuses.front();
    statuses.pop_front();
    return s;
  }
  void wait_for_key() override { next_key(); }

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
