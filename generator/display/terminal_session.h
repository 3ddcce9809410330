#pragma once

#include <string>

// The terminal as the display service borrows it: keys read one at a time without echo or
// line editing, and an alternate screen for the windows. Whatever the session changed is put
// back when it ends, however the program ends: by the service's finish, by an early exit of
// the set-up (the session's destructor), or by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGABRT
// (a handler puts the terminal back, then the signal takes its usual course; a signal that was
// ignored when the program started stays ignored).
namespace qz {

enum class Key { kEscape, kOther, kEnd };

class TerminalSession {
 public:
  TerminalSession(int in_fd, int out_fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Keys unbuffered and unechoed; signals still work, suspending is switched off.
  void enter_key_mode();
  // Takes the alternate screen, clears it and hides the cursor.
  void enter_screen();
  bool key_mode() const { return key_mode_; }
  bool screen() const { return screen_; }

  // Puts back the cursor, the screen the user had and the terminal modes.
  void restore();
  // Puts back the terminal modes only (after a key read outside the screen).
  void leave_key_mode();

  // Waits for one key. ESCAPE alone is kEscape; the bytes of a longer sequence that starts
  // with ESCAPE (a cursor key, say) are one kOther. kEnd when no key can come any more.
  Key read_key();

  // Writes the bytes to the terminal.
  void write(const std::string& bytes);

  // Rows and columns of the terminal (24 x 80 when it cannot tell).
  int rows() const;
  int columns() const;

 private:
  void install_handlers();
  int in_fd_;
  int out_fd_;
  bool key_mode_ = false;
  bool screen_ = false;
  bool saved_ = false;
};

}  // namespace qz
