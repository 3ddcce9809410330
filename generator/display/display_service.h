#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The resident display service: windows, texts and keys of an interactive run. One operation per
// function code of the service (the code stands beside each). This interface exists to be
// replaced: the real terminal, a headless stand-in, a tracing wrapper and test recorders all
// implement it. Only the trace formatter (display_trace.h) speaks of the service's registers.
namespace qz {

// A window in text cells: its top row, its left column, and its size.
struct WindowRect {
  int top = 0;
  int left = 0;
  int width = 0;   // in columns
  int height = 0;  // in rows
};

// The answer of the display query.
struct DisplayInfo {
  uint8_t rows = 0;
  uint8_t columns = 0;
  uint16_t width_px = 0;
  uint16_t height_px = 0;
  uint16_t unused = 0;        // a value the generator never reads
  uint16_t depth_factor = 0;  // the display depth factor the save buffer is sized by
};

// The answer of the status operation, asked after every wait for the button.
struct ButtonStatus {
  uint8_t reports_finish = 0;  // 1 when this answer says whether the wait is finished
  uint8_t finished = 0;        // 1 for finished, when reports_finish is 1
};

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  virtual void start() = 0;                                                   // 07h
  virtual void set_mode(uint8_t mode) = 0;                                    // 03h
  virtual DisplayInfo query() = 0;                                            // 23h
  virtual void set_save_buffer(size_t size) = 0;                              // 2Eh
  virtual void open_window(const WindowRect& r) = 0;                          // 20h
  virtual void close_window(const WindowRect& r) = 0;                         // 1Dh
  virtual void open_alert_window(const WindowRect& r) = 0;                    // 1Fh
  virtual void write_text(int row, int column, const std::string& text) = 0;  // 47h
  // The two calls that come, in this order, before the button is defined.
  virtual void prepare_button_first() = 0;                                        // 79h
  virtual void prepare_button_second() = 0;                                       // 77h
  virtual void define_button(int row, int column, const std::string& label) = 0;  // C2h
  // Waits for the button; returns whether the wait is finished.
  virtual bool wait_for_button(int row, int column) = 0;  // 1Eh
  virtual ButtonStatus status() = 0;                      // 6Ah
  virtual void wait_for_key() = 0;                        // 02h; the key is discarded
  // Puts the display back for the end of the program with `exit_status`; the caller then
  // ends the program with that status.
  virtual void finish(int exit_status) = 0;  // 09h
};

}  // namespace qz
