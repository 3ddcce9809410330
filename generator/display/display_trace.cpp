#include "generator/display/display_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "common/write_all.h"

namespace qz {
namespace {

std::string rect_line(const char* code, const WindowRect& r) {
  return std::string(code) + " BH=" + std::to_string(r.top) + " BL=" + std::to_string(r.left) +
         " CX=" + std::to_string(r.width) + " DX=" + std::to_string(r.height);
}

}  // namespace

void TracingDisplay::start() {
  sink_("07");
  inner_.start();
}

void TracingDisplay::set_mode(uint8_t mode) {
  sink_("03 AL=" + std::to_string(mode));
  inner_.set_mode(mode);
}

DisplayInfo TracingDisplay::query() {
  sink_("23");
  return inner_.query();
}

void TracingDisplay::set_save_buffer(size_t size) {
  sink_("2E size=" + std::to_string(size));
  inner_.set_save_buffer(size);
}

void TracingDisplay::open_window(const WindowRect& r) {
  sink_(rect_line("20", r));
  inner_.open_window(r);
}

void TracingDisplay::close_window(const WindowRect& r) {
  sink_(rect_line("1D", r));
  inner_.close_window(r);
}

void TracingDisplay::open_alert_window(const WindowRect& r) {
  sink_(rect_line("1F", r));
  inner_.open_alert_window(r);
}

void TracingDisplay::write_text(int row, int column, const std::string& text) {
  sink_("47 BH=" + std::to_string(row) + " BL=" + std::to_string(column) + " DH=0 text=" + text);
  inner_.write_text(row, column, text);
}

void TracingDisplay::prepare_button_first() {
  sink_("79");
  inner_.prepare_button_first();
}

void TracingDisplay::prepare_button_second() {
  sink_("77");
  inner_.prepare_button_second();
}

void TracingDisplay::define_button(int row, int column, const std::string& label) {
  sink_("C2 BH=" + std::to_string(row) + " BL=" + std::to_string(column) +
        " DL=0 AL=" + std::to_string(label.size()) + " text=" + label);
  inner_.define_button(row, column, label);
}

bool TracingDisplay::wait_for_button(int row, int column) {
  sink_("1E DH=" + std::to_string(row) + " DL=" + std::to_string(column) +
        " BH=1 BL=1 AL=1 CH=1 CL=1 SI=2 DI=10");
  return inner_.wait_for_button(row, column);
}

ButtonStatus TracingDisplay::status() {
  sink_("6A");
  return inner_.status();
}

void TracingDisplay::wait_for_key() {
  sink_("02");
  inner_.wait_for_key();
}

void TracingDisplay::finish(int exit_status) {
  sink_("09 status=" + std::to_string(exit_status));
  inner_.finish(exit_status);
}

TracingDisplay::LineSink append_lines_to_file(const std::string& path) {
  // The file is opened at the first line, so that a run that never calls the service (a wrong
  // command line, a project file that cannot be opened) touches no file. It stays open as long
  // as the sink: one write per line, each at the end of the file. A file that cannot be opened
  // leaves the run untraced.
  struct TraceFile {
    std::string path;
    int fd = -1;
    bool tried = false;
    ~TraceFile() {
      if (fd >= 0) ::close(fd);
    }
  };
  auto file = std::make_shared<TraceFile>();
  file->path = path;
  return [file](const std::string& line) {
    if (!file->tried) {
      file->tried = true;
      file->fd = ::open(file->path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    if (file->fd >= 0) {
      const std::string bytes = line + "\n";
      write_all(file->fd, bytes.data(), bytes.size());
    }
  };
}

}  // namespace qz
