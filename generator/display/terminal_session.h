#pragma once

#include <functional>
#include <string>

// The terminal as the display service borrows it: keys read one at a time without echo or
// line editing, and an alternate screen for the windows. Whatever the session changed is put
// back when it ends, however the program ends: by the service's finish, by an early exit of
// the set-up (the session's destructor), or by a signal that ends the program (the handler of
// common/signal_cleanup.h puts the terminal back through its restore hook, then the signal
// takes its usual course).
//
// Stopped from outside (SIGTSTP, SIGTTIN, SIGTTOU), the program first gives the terminal back
// and then stops. When it is continued (SIGCONT) and is again the terminal's foreground job,
// it takes the terminal again and has its windows drawn anew: in the key-reading loop, which
// wakes from an interrupted read for it, and before it next draws. Until then nothing is drawn.
// Handlers only set flags and make async-signal-safe calls.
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

  // Writes the bytes to the terminal; nothing while the terminal is given back.
  void write(const std::string& bytes);

  // Draws everything the service has on the screen, after the terminal is taken again.
  void on_redraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

  // Rows and columns of the terminal (24 x 80 when it cannot tell).
  int rows() const;
  int columns() const;

 private:
  void install_handlers();
  // Takes the terminal again when the program was continued in the foreground after a stop.
  void resume_if_continued();
  std::function<void()> redraw_;
  int in_fd_;
  int out_fd_;
  bool key_mode_ = false;
  bool screen_ = false;
  bool saved_ = false;
};

}  // namespace qz
