#pragma once

#include <functional>
#include <memory>
#include <string>

#include "generator/display/display_service.h"

namespace qz {

// Wraps a display service and reports every call as one trace line (without line end) before
// passing it on: the function code in hexadecimal, then the values the caller passed, in
// decimal, named by the registers of the service's calling convention that carry them, e.g.
// "20 BH=1 BL=1 CX=38 DX=6" or "47 BH=4 BL=11 DH=0 text=Generating ...". This is the one place
// that knows those registers.
class TracingDisplay : public DisplayService {
 public:
  using LineSink = std::function<void(const std::string& line)>;
  TracingDisplay(DisplayService& inner, LineSink sink) : inner_(inner), sink_(std::move(sink)) {}

  void start() override;
  void set_mode(uint8_t mode) override;
  DisplayInfo query() override;
  void set_save_buffer(size_t size) override;
  void open_window(const WindowRect& r) override;
  void close_window(const WindowRect& r) override;
  void open_alert_window(const WindowRect& r) override;
  void write_text(int row, int column, const std::string& text) override;
  void prepare_button_first() override;
  void prepare_button_second() override;
  void define_button(int row, int column, const std::string& label) override;
  bool wait_for_button(int row, int column) override;
  ButtonStatus status() override;
  void wait_for_key() override;
  void finish(int exit_status) override;

 private:
  DisplayService& inner_;
  LineSink sink_;
};

// A line sink that appends each line and a LF to the file at `path`, written at once so that
// the trace survives however the program ends. The file is opened at the first line; when it
// cannot be opened for appending the run goes on without a trace.
TracingDisplay::LineSink append_lines_to_file(const std::string& path);

}  // namespace qz
