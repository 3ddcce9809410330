#pragma once

// A project held in memory as the set-up finds it: the project files of base name P, the
// fragments qzproto.f02 and qzproto.f18 with their marker lines in the program directory
// prog/, a settings record, and a recording display service.
#include <cstdint>
#include <sstream>
#include <string>

#include "common/settings_record.h"
#include "common/testing/memory_file_system.h"
#include "generator/run_context.h"
#include "generator/testing/recording_display.h"

namespace qz::testing {

inline std::string settings_bytes(int16_t width_px, int16_t height_px) {
  Settings s;
  s.screen_width_px = width_px;
  s.screen_height_px = height_px;
  std::string bytes(settings_layout::kSize, '\0');
  encode_settings(s, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// A marker line whose quoted number is `number`, as a fragment holds it.
inline std::string marker_line(const std::string& number) {
  return "10         ,x = \"" + number + "\" wide\r\n";
}

struct SetupProject {
  MemoryFileSystem fs;
  RecordingDisplay display;
  std::ostringstream out;
  RunContext ctx{fs, display, out, {}};

  explicit SetupProject(bool spawned = false, std::string keys = "") : display(std::move(keys)) {
    fs.files["P.qzv"] = "";
    fs.files["P.qzh"] = "";
    fs.files["P.qze"] = "";
    fs.files["P.qzg"] = settings_bytes(640, 480);
    fs.files["prog/qzproto.f02"] = "1   some text\r\n" + marker_line("10");
    fs.files["prog/qzproto.f18"] = marker_line("20");
    ctx.state.run.project_base_name = "P";
    ctx.state.run.program_directory = "prog/";
    ctx.state.run.spawned_flag = spawned;
  }
  GenerationState& state() { return ctx.state; }
  const std::vector<std::string>& calls() const { return display.calls; }
};

}  // namespace qz::testing
