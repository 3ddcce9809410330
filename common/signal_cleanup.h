#pragma once

#include <csignal>
#include <string>
#include <vector>

// What a program leaves behind when a signal ends it. Every signal whose default action ends
// the program, other than those that report a fault of the program itself (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT: left to their defaults), is caught: the handler
// deletes the files registered below (a file being written that must not be found cut), calls
// the restore hook (the terminal of the generator), and then lets the signal end the program
// with its default action, so the status still tells the signal (128 + signal in the shell).
// A signal that was ignored when the program started stays ignored. SIGXFSZ is ignored, so a
// file that reaches the size limit is a write error the program reports, not a silent end.
//
// The handler uses async-signal-safe calls only: unlink(), lseek() and ftruncate(), the hook,
// sigaction() and raise().
// The registry is changed only while the signals are held back (SignalsHeld).
namespace qz {

// The signals the handler catches, in the order they are installed.
const std::vector<int>& terminating_signals();

// Installs the handler on every terminating signal not ignored at start, and ignores SIGXFSZ.
// Further calls do nothing.
void install_signal_cleanup();

// Holds the terminating signals back for its lifetime (a signal that comes meanwhile waits).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A path the handler deletes while the object holds it. Create and register a file while the
// signals are held back, so that no moment passes in which it exists unregistered.
class CleanupPath {
 public:
  CleanupPath() = default;
  explicit CleanupPath(const std::string& path);
  ~CleanupPath() { release(); }
  CleanupPath(CleanupPath&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  CleanupPath& operator=(CleanupPath&& other) noexcept;
  CleanupPath(const CleanupPath&) = delete;
  CleanupPath& operator=(const CleanupPath&) = delete;

  // The handler no longer deletes the path (the file was moved into place, closed whole or
  // deleted).
  void release();
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// A descriptor of a file that is written over from its start, without being emptied first:
// while the object holds it, the handler cuts the file at the descriptor's position, so that a
// signal leaves only the bytes written so far, as in a file emptied when it was opened. Register
// it while the signals are held back, right as the file is opened, and release it before the
// descriptor is closed.
class CleanupCut {
 public:
  CleanupCut() = default;
  explicit CleanupCut(int fd);
  ~CleanupCut() { release(); }
  CleanupCut(CleanupCut&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  CleanupCut& operator=(CleanupCut&& other) noexcept;
  CleanupCut(const CleanupCut&) = delete;
  CleanupCut& operator=(const CleanupCut&) = delete;

  // The handler no longer cuts the file (it was cut and is about to be closed).
  void release();
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// The paths the handler would delete now, for tests.
std::vector<std::string> cleanup_paths();

// A function the handler calls before the program ends by the signal; async-signal-safe calls
// only. nullptr for none.
using RestoreHook = void (*)();
void set_signal_restore_hook(RestoreHook hook);

}  // namespace qz
