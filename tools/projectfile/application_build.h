#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "common/file_system.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/page_options.h"
#include "tools/projectfile/program_runner.h"

// projectfile build: from a description (or an existing project) to a generated HTML
// application in one command.
//   1. pack the description (or copy the project's three files) into a staging folder;
//   2. index it there with the indexer that lies beside projectfile;
//   3. generate it with the generator that lies beside projectfile, run in the folder of the
//      description (or of the project) so that icon, picture and document names are found as
//      the author wrote them, with argv[0] set to TEMPLATES/generator, which makes the template
//      folder the generator's program folder;
//   4. add the pictures and document texts to the page, finish it with the page options (the
//      description's "page" object, or those of --page for a project), write it under a
//      temporary name inside OUTDIR (made when it does not exist) and move it onto
//      OUTDIR/index.html.
// Only OUTDIR/index.html is replaced, and only when it is a page build made; nothing else in
// OUTDIR is read, moved or removed. When a step fails, OUTDIR stays as it was. The page is
// built only from text fields without line ends, and carries only files from the folder of the
// description (or of BASE) unless allow_outside is set.
namespace qz::projectfile {

struct BuildRequest {
  std::string source;  // DESCRIPTION.json, or a project base name
  std::string outdir;
  std::string templates;       // empty: the HTML set beside the programs
  std::string program_folder;  // the folder of projectfile, where indexer and generator lie
  bool strict = false;         // a warning ends the build
  bool allow_outside = false;  // the page may carry files from outside the project's folder
  // The page's move ends the run as a success (a signal from then on ends projectfile with
  // status 0); not so for the rebuilds of a preview, which goes on.
  bool marks_success = true;
  bool no_cache = false;  // pictures encoded anew, without the cache of encoded pictures
  std::optional<PageOptions> page = std::nullopt;  // for a project base name: those of --page
};

// Returns the exit status: 0 built, 1 a command line that cannot be used, 2 a step failed.
int build_application(const BuildRequest& request, FileSystem& fs, FileReplacer& replacer,
                      ProgramRunner& runner, std::ostream& out, std::ostream& err);

// The template folder used when none is given: qz/templates/html in the data folder beside
// the program folder (../share/qz/templates/html from it unless the build was configured with
// other install folders), as both the build tree and an installation lay it out.
std::string default_template_folder(const std::string& program_folder);

// Whether a source names a description: a name that ends in ".json", in any letter case.
bool is_description_name(const std::string& name);

// The file: URL of an absolute path, with the bytes a URL path cannot carry as they are
// percent-encoded.
std::string file_url(const std::string& path);

}  // namespace qz::projectfile
