#pragma once

#include <csignal>
#include <string>
#include <utility>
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
// Once the run has succeeded (its file of record moved into place, see make_final_move), a
// signal no longer tells a failure: after the same cleanup and the hook, the handler ends the
// program at once with status 0 instead.
//
// The handler uses async-signal-safe calls only: unlink(), lseek() and ftruncate(), the hook,
// getpid(), sigaction(), raise() and _exit().
// The registry is changed without holding the signals back: every change is one atomic step
// (a slot taken, a path published, a slot freed) that a signal finds either made or not.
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

// The moment a run succeeds. A run whose result is a file put in place by a move (rename) has
// succeeded as soon as that move is made: the new file stands, and a caller told otherwise would
// believe the old one is still there. So from that moment on a terminating signal, one that
// came while the move was being made included, ends the program at once with status 0, after
// the cleanup and the restore hook; nothing more of the run is done or printed. A signal before
// the move still ends the program by the signal, with the temporary file deleted.
//
// Marks the run succeeded. Call it only while the signals are held back, right as the move that
// puts the run's file in place has been made, so that a signal that came during the move finds
// the run succeeded (make_final_move does both). The success belongs to the process that made
// the move: a process forked from it later starts without it.
void mark_run_succeeded();

// Whether this process has marked its run succeeded; async-signal-safe, so that a handler of a
// program's own (one that takes the place of the cleanup for a while) can end with status 0 too.
bool run_succeeded();

// Makes the move that puts the run's file in place: runs `move` (true when the move was made)
// while the signals are held back and, when it was made, marks the run succeeded before any
// signal that came meanwhile is let through. Returns what `move` returned. A run that moves
// several files makes its last move this way, the earlier ones inside the same `move` (or while
// the signals are still held back).
template <class Move>
bool make_final_move(Move&& move) {
  SignalsHeld held;
  const bool moved = move();
  if (moved) mark_run_succeeded();
  return moved;
}

// The handler's two tables of what it cleans up: each takes a free slot for a value (-1 when
// none is free) and frees it again, each in a step a signal finds made or not made, without
// system calls.
struct CleanupPathSlots {
  using Value = const std::string&;
  static int take(const std::string& path);
  static void free(int slot);
};
struct CleanupCutSlots {
  using Value = int;
  static int take(int fd);
  static void free(int slot);
};

// A slot of one of the handler's tables, held while the object holds it and freed when the
// object is released, destroyed or moved onto; a move hands the slot on.
template <class Slots>
class CleanupSlot {
 public:
  CleanupSlot() = default;
  explicit CleanupSlot(typename Slots::Value value) : slot_(Slots::take(value)) {}
  ~CleanupSlot() { release(); }
  CleanupSlot(CleanupSlot&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
  CleanupSlot& operator=(CleanupSlot&& other) noexcept {
    if (this != &other) {
      release();
      slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
  }
  CleanupSlot(const CleanupSlot&) = delete;
  CleanupSlot& operator=(const CleanupSlot&) = delete;

  // The handler no longer cleans up what the slot names.
  void release() {
    if (slot_ < 0) return;
    Slots::free(slot_);
    slot_ = -1;
  }
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// A path the handler deletes while the object holds it. Create and register a file while the
// signals are held back, so that no moment passes in which it exists unregistered. Released
// when the file was moved into place, closed whole or deleted.
using CleanupPath = CleanupSlot<CleanupPathSlots>;

// A descriptor of a file that is written over from its start, without being emptied first:
// while the object holds it, the handler cuts the file at the descriptor's position, so that a
// signal leaves only the bytes written so far, as in a file emptied when it was opened. Register
// it right as the file is opened, before anything is written to it: a signal that comes in
// between finds the file as it was before the open, as one that came just before the open would.
// Release it (the file was cut and is about to be closed) before the descriptor is closed.
using CleanupCut = CleanupSlot<CleanupCutSlots>;

// The paths the handler would delete now, for tests.
std::vector<std::string> cleanup_paths();

// A function the handler calls before the program ends by the signal; async-signal-safe calls
// only. nullptr for none.
using RestoreHook = void (*)();
void set_signal_restore_hook(RestoreHook hook);

}  // namespace qz
