#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The resident display service: windows, texts and keys of an interactive run. One operation per
// function code of the service. This interface exists to be replaced: the real terminal, a
// headless stand-in, a tracing wrapper and test recorders all implement it.
namespace qz {

struct WindowRect {
  int top = 0;     // BH
  int left = 0;    // BL
  int width = 0;   // CX, in columns
  int height = 0;  // DX, in rows
};

// Result of the display query 23h.
struct DisplayInfo {
  uint8_t rows = 0;     // AH
  uint8_t columns = 0;  // AL
  uint16_t bx = 0;      // width in pixels
  uint16_t cx = 0;      // height in pixels
  uint16_t dx = 0;
  uint16_t si = 0;  // display depth factor
};

// Result of the status operation 6Ah; only BH and BL are used.
struct ButtonStatus {
  uint8_t bh = 0;
  uint8_t bl = 0;
};

class DisplayService {
 public:
  virtual ~DisplayService() = default;

  virtual void start() = 0;                                  // 07h
  virtual void set_mode(uint8_t al) = 0;                     // 03h
  virtual DisplayInfo query() = 0;                           // 23h
  virtual void set_save_buffer(size_t size) = 0;             // 2Eh
  virtual void open_window(const WindowRect& r) = 0;         // 20h
  virtual void close_window(const WindowRect& r) = 0;        // 1Dh
  virtual void open_alert_window(const WindowRect& r) = 0;   // 1Fh
  virtual void write_text(int row, int column, const std::string& text) = 0;  // 47h, DH = 0
  virtual void prepare_79() = 0;                             // 79h
  virtual void prepare_77() = 0;                             // 77h
  virtual void define_button(int row, int column, const std::string& label) = 0;  // C2h
  // 1Eh: returns AL (1 = finished).
  virtual uint8_t wait_for_button(int row, int column) = 0;
  virtual ButtonStatus status() = 0;                         // 6Ah
  virtual void wait_for_key() = 0;                           // 02h; the key is discarded
  // 09h: restores the display and ends the program with `exit_status` (it throws ProgramExit).
  [[noreturn]] virtual void finish(int exit_status) = 0;
};

}  // namespace qz
