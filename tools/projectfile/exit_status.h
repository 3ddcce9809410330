#pragma once

// How a run of projectfile ends, as its exit status tells the caller. Every status projectfile
// can end with is named here.
namespace qz::projectfile {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusUsage = 1;
inline constexpr int kStatusBadData = 2;  // also for files that cannot be read or written

}  // namespace qz::projectfile
