#pragma once

#include "common/project_files.h"

// How a generator run ends, as its exit status tells the program that started it. Every
// status the generator can end with is named here; the code that meets an ending names its
// status from this list.
namespace qz::generator_exit {

// The end of run: every screen generated.
inline constexpr int kDone = 0;
// An error whose message is printed, after the pause for a key.
inline constexpr int kFatal = 1;
// A command line the generator cannot read (the SYNTAX line is printed).
inline constexpr int kSyntax = 1;
// The save buffer of the progress window cannot be allocated ("Not enough memory").
inline constexpr int kNoMemory = 1;
// An exception that no part of the generator expected ("Internal error: WHAT").
inline constexpr int kInternalError = 1;
// Damaged project files (the alert, or a spawned run that meets them); also the end of run of
// a run that reported damaged data and went on.
inline constexpr int kDamaged = 2;
// A settings record that describes a screen too small to lay out.
inline constexpr int kUnusableSettings = 2;
// A file the run needs cannot be opened or created ("Can't open NAME").
inline constexpr int kFileError = kStatusFileError;

}  // namespace qz::generator_exit
