#pragma once

// How a run of projectfile ends, as its exit status tells the caller. Every status projectfile
// can end with is named here.
namespace qz::projectfile {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusUsage = 1;
// Also for files that cannot be read or written, and for a step of build that failed.
inline constexpr int kStatusBadData = 2;
// A fault of the program itself ("Internal error: WHAT").
inline constexpr int kStatusInternalError = 1;

}  // namespace qz::projectfile
