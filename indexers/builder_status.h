#pragma once

// Exit statuses of the index builders besides 0 (done) and 10 (a file that cannot be opened,
// created or written, or no temporary name).
namespace qz {

inline constexpr int kStatusSyntax = 1;             // not exactly one argument
inline constexpr int kStatusUnindexableRecord = 2;  // a record the index cannot hold

}  // namespace qz
