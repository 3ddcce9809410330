#pragma once

#include <sys/types.h>

// The signals that end projectfile (HUP, INT, QUIT, TERM and the others of
// terminating_signals()) are caught while build runs, for as long as an object of this class
// lives, in place of the cleanup handler: the handler passes the signal on to the
// program build is running, so that it ends too, and remembers it; build then removes the
// folder it was making and ends by that signal. A signal that was ignored when projectfile
// started stays ignored. Once the build has put its page in place (the run is marked
// succeeded), a signal ends projectfile at once with status 0.
namespace qz::projectfile {

class BuildInterrupts {
 public:
  BuildInterrupts();
  ~BuildInterrupts();
  BuildInterrupts(const BuildInterrupts&) = delete;
  BuildInterrupts& operator=(const BuildInterrupts&) = delete;

  // The signal caught, or 0.
  static int pending();
  // The program that a caught signal is passed on to; 0 for none.
  static void set_child(pid_t child);
  // Puts the signal's default action back and raises it, so the program ends by it.
  [[noreturn]] static void end_by(int signal);
};

}  // namespace qz::projectfile
