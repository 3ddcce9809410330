#pragma once

#include <string>

#include "common/file_system.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/project_description.h"

// Writes a checked project description as the project's hierarchy file (BASE.qzh), viewable
// item file (BASE.qzv) and settings file (BASE.qzg). Each file is first written whole to a
// temporary name beside it (NAME.partN); only when all three are written and closed without
// error are they moved onto their names. On any failure no file of the project is created or
// changed.
namespace qz::projectfile {

// What the last of the three moves is to the program: one step of a longer run (the staging
// copy of build, which goes on), or the moment the program has succeeded (projectfile pack):
// then it is made as the run's final move (make_final_move, common/signal_cleanup.h), and a
// signal that waited for it, or comes later, ends the program with status 0.
enum class PackEnd { kStep, kSuccess };

// Returns false and sets `error` ("error writing BASE.qzv", "can't create BASE.qzh").
bool pack_project(const ProjectDescription& project, const std::string& base, FileSystem& fs,
                  FileReplacer& replacer, std::string& error, PackEnd end = PackEnd::kStep);

}  // namespace qz::projectfile
