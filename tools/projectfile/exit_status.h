#pragma once

// How a run of projectfile ends, as its exit status tells the caller. Every status projectfile
// can end with is named here.
namespace qz::projectfile_exit {

// The command did what it was asked (a build: the page stands in place).
inline constexpr int kDone = 0;
// A command line projectfile cannot read (the usage is printed).
inline constexpr int kUsage = 1;
// Data that cannot be used; also files that cannot be read or written, and a step of build
// that failed.
inline constexpr int kBadData = 2;
// A fault of the program itself ("Internal error: WHAT").
inline constexpr int kInternalError = 1;

}  // namespace qz::projectfile_exit
