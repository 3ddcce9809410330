#pragma once

#include "common/project_files.h"

// How a run of an index builder (indexer or textindexer) ends, as its exit status tells the
// program that started it. Both builders end with the same statuses, all named here.
namespace qz::builder_exit {

// The index file is built.
inline constexpr int kDone = 0;
// Not exactly one argument (the SYNTAX line is printed).
inline constexpr int kSyntax = 1;
// An exception that no part of the builder expected ("Internal error: WHAT").
inline constexpr int kInternalError = 1;
// A record the index cannot hold.
inline constexpr int kUnindexableRecord = 2;
// A file that cannot be opened, created or written, or no temporary name.
inline constexpr int kFileError = kStatusFileError;

}  // namespace qz::builder_exit
