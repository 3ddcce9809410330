#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "file_system.h"

// The files of a project: the project base name followed directly by an extension.
namespace qz {

inline constexpr std::string_view kHierarchyExt = ".qzh";
inline constexpr std::string_view kViewableExt = ".qzv";
inline constexpr std::string_view kIndexExt = ".qze";
inline constexpr std::string_view kSettingsExt = ".qzg";
inline constexpr std::string_view kMainOutputExt = ".qzs";
inline constexpr std::string_view kSideFileExt = ".qzt";
inline constexpr std::string_view kReportExt = ".ERR";

// Exit status when a file a program needs cannot be opened or created.
inline constexpr int kStatusFileError = 10;

inline std::string project_file_name(const std::string& base, std::string_view ext) {
  return base + std::string(ext);
}

// Prints "Can't open NAME" and ends the program with status 10.
[[noreturn]] void stop_cant_open(std::ostream& out, const std::string& name);

// Opens a project file for reading, or stops as stop_cant_open does.
std::unique_ptr<ReadFile> open_project_file_or_stop(FileSystem& fs, const std::string& name,
                                                    std::ostream& out);

// A project file that others read (the index file, the main output file), written whole or not
// at all: a replacing file (FileSystem::replace) that takes the file's place at its commit, or,
// when it cannot be made, a stop as stop_cant_open does.
std::unique_ptr<WriteFile> replace_project_file_or_stop(FileSystem& fs, const std::string& name,
                                                        std::ostream& out);

// Puts a file made by replace_project_file_or_stop in place, as the run's final move: its last
// bytes are written out and it is closed first, while a signal still ends the run as a failure,
// and then it is moved onto its name (make_final_move, signal_cleanup.h), from which moment the
// run has succeeded. False when anything written was lost or the move failed; the new file is
// then dropped and the old one stays as it was.
bool put_project_file_in_place(WriteFile& file);

// The message for a file that could not be written whole.
void print_write_error(std::ostream& out, const std::string& name);

}  // namespace qz
